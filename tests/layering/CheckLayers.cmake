# Fails when a folder includes a header of a layer above it: core/ and engine/ include nothing of
# processor/, standalone/, editor/ or panels/, and processor/ nothing of standalone/, editor/ or
# panels/ (the processor reaches the editor through createTonewispEditor, defined with it).
#
#     cmake -DTONEWISP_ROOT=<source folder> -P CheckLayers.cmake

if (NOT TONEWISP_ROOT)
    message (FATAL_ERROR "CheckLayers.cmake needs -DTONEWISP_ROOT=<source folder>")
endif()

# Each rule: a folder, then the folders it must not include.
set (rules
    "core:processor|standalone|editor|panels"
    "engine:processor|standalone|editor|panels"
    "processor:standalone|editor|panels")

set (violations)
set (checked 0)

foreach (rule IN LISTS rules)
    string (REPLACE ":" ";" parts "${rule}")
    list (GET parts 0 folder)
    list (GET parts 1 forbidden)

    file (GLOB_RECURSE sources "${TONEWISP_ROOT}/${folder}/*.h" "${TONEWISP_ROOT}/${folder}/*.cpp")

    foreach (source IN LISTS sources)
        math (EXPR checked "${checked} + 1")
        file (STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})/")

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
