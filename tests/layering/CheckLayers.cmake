# Fails when a file includes a header of a layer above its own. The layers are folders, from the
# bottom:
# - core/ (values, chords, tables), engine/ (dice, renderer, recogniser), processor/ (processor,
#   model root, state, presets). processor/ includes nothing of the interface or of standalone/:
#   the processor makes its editor through createTonewispEditor, defined with the editor, and the
#   interface reaches the standalone program through KWStandaloneServices, registered on the
#   model root;
# - uikit/, the interface's kit: palette, fonts, drawing helpers, layout, icons, masks, external
#   drag, vertical-blank clock, popup parent, look-and-feels and widgets;
# - panels/, the panels and overlays, made of the kit;
# - editor/, the editor's shell on top of the panels;
# - standalone/, the standalone program, which makes the processor and its editor.
# A folder's files (subfolders too) include nothing of the folders above it; which files a folder
# holds is its own affair.
#
#     cmake -DTONEWISP_ROOT=<source folder> -P CheckLayers.cmake

if (NOT TONEWISP_ROOT)
    message (FATAL_ERROR "CheckLayers.cmake needs -DTONEWISP_ROOT=<source folder>")
endif()

set (layers core engine processor uikit panels editor standalone)

set (violations)
set (checked 0)
list (LENGTH layers count)
math (EXPR last "${count} - 1")

foreach (index RANGE ${last})
    list (GET layers ${index} folder)
    math (EXPR above "${index} + 1")
    if (above GREATER last)
        break()
    endif()
    list (SUBLIST layers ${above} -1 higher)
    list (JOIN higher "/|" forbidden)
    set (forbidden "${forbidden}/")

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
    list (JOIN violations "\n  " shownViolations)
    message (FATAL_ERROR "Headers included from a layer above:\n  ${shownViolations}")
endif()

message (STATUS "Layers kept: ${checked} files checked")
