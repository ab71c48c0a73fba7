# Fails when one of the given binaries holds JUCE's VST3 hosting (its VST3PluginFormat class):
# the shipped plug-in and standalone program leave the hosting to the plug-in host test.
#
#     cmake -DTONEWISP_NM=<nm> -DTONEWISP_BINARIES=<binary>[|<binary>...] -P CheckNoPluginHosting.cmake

if (NOT TONEWISP_NM OR NOT TONEWISP_BINARIES)
    message (FATAL_ERROR "CheckNoPluginHosting.cmake needs -DTONEWISP_NM=<nm> -DTONEWISP_BINARIES=<binaries>")
endif()

string (REPLACE "|" ";" TONEWISP_BINARIES "${TONEWISP_BINARIES}")
set (hosting)
foreach (binary IN LISTS TONEWISP_BINARIES)
    execute_process (COMMAND ${TONEWISP_NM} -C "${binary}"
        OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE result)
    if (NOT result EQUAL 0 OR symbols STREQUAL "")
        message (FATAL_ERROR "No symbols read from ${binary}: ${errors}")
    endif()
    if (symbols MATCHES "juce::VST3PluginFormat::")
        list (APPEND hosting "${binary}")
    endif()
endforeach()

if (hosting)
    list (JOIN hosting "\n  " shown)
    message (FATAL_ERROR "JUCE's VST3 hosting compiled into:\n  ${shown}")
endif()

message (STATUS "No VST3 hosting in ${TONEWISP_BINARIES}")
