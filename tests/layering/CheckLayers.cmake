# Fails when a file includes a header of a layer above its own:
# - core/ includes nothing of engine/, processor/, standalone/, editor/ or panels/; engine/ nothing
#   of processor/, standalone/, editor/ or panels/;
# - processor/ nothing of standalone/, editor/ or panels/ (the processor reaches the editor through
#   createTonewispEditor, defined with it; the interface reaches the standalone program through
#   KWStandaloneServices, registered on the model root);
# - editor/ and panels/ nothing of standalone/;
# - editor/lookandfeel/ and editor/widgets/ nothing of panels/ and none of the editor's shell files
#   (the editor window, the main view, the header bar and the window's caret focus). The other
#   files of editor/ are the helpers they share: palette, fonts, drawing helpers, layout, icons,
#   masks, external drag, vertical-blank clock and popup parent.
#
#     cmake -DTONEWISP_ROOT=<source folder> -P CheckLayers.cmake

if (NOT TONEWISP_ROOT)
    message (FATAL_ERROR "CheckLayers.cmake needs -DTONEWISP_ROOT=<source folder>")
endif()

set (shell "editor/KWEditor\\.h|editor/KWMainView\\.h|editor/KWHeaderPanel\\.h|editor/KWCaretFocus\\.h")

# Each rule: a folder (all of it, subfolders too), then the beginnings of the include paths it must
# not use.
set (rules
    "core:engine/|processor/|standalone/|editor/|panels/"
    "engine:processor/|standalone/|editor/|panels/"
    "processor:standalone/|editor/|panels/"
    "editor:standalone/"
    "panels:standalone/"
    "editor/lookandfeel:panels/|${shell}"
    "editor/widgets:panels/|${shell}")

set (violations)
set (checked 0)

foreach (rule IN LISTS rules)
    string (FIND "${rule}" ":" colon)
    string (SUBSTRING "${rule}" 0 ${colon} folder)
    math (EXPR start "${colon} + 1")
    string (SUBSTRING "${rule}" ${start} -1 forbidden)

    file (GLOB_RECURSE sources "${TONEWISP_ROOT}/${folder}/*.h" "${TONEWISP_ROOT}/${folder}/*.cpp")

    foreach (source IN LISTS sources)
        math (EXPR checked "${checked} + 1")
        file (STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})")

        foreach (line IN LISTS includes)
            file (RELATIVE_PATH shown "${TONEWISP_ROOT}" "${source}")
            string (STRIP "${line}" line)
            list (APPEND violations "${shown}: ${line}")
        endforeach()
    endforeach()
endforeach()

if (violations)
    list (REMOVE_DUPLICATES violations)
    list (JOIN violations "\n  " shownViolations)
    message (FATAL_ERROR "Headers included from a layer above:\n  ${shownViolations}")
endif()

message (STATUS "Layers kept: ${checked} files checked")
