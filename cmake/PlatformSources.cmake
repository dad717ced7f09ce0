# Adds the file of each unit that this build's system or window system takes,
# named by the platform-file rule (docs/architecture.md):
#
#   kadrix_platform_sources(<target> [SUFFIX <text>]
#                           [SYSTEM <unit>...] [WINDOW_SYSTEM <unit>...])
#
# SYSTEM: <unit>Win.cpp on Windows, <unit>Posix.cpp elsewhere.
# WINDOW_SYSTEM: <unit>X11.cpp on Linux, <unit>Other.cpp elsewhere.
# SUFFIX goes between the system and ".cpp": a unit's tests of one system
# are <unit><system>Test.cpp.
function(kadrix_platform_sources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SUFFIX" "SYSTEM;WINDOW_SYSTEM")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "kadrix_platform_sources: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(WIN32)
        set(system Win)
    else()
        set(system Posix)
    endif()
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(window_system X11)
    else()
        set(window_system Other)
    endif()
    set(files)
    foreach(unit IN LISTS arg_SYSTEM)
        list(APPEND files ${unit}${system}${arg_SUFFIX}.cpp)
    endforeach()
    foreach(unit IN LISTS arg_WINDOW_SYSTEM)
        list(APPEND files ${unit}${window_system}${arg_SUFFIX}.cpp)
    endforeach()
    target_sources(${target} PRIVATE ${files})
endfunction()
