# Installs, beside the program, the Qt and MinGW DLLs that kadrix_binaries
# and kadrix_modules import, found in kadrix_dll_dirs. Run at install time
# (cmake/WindowsDeployment.cmake); Windows itself has every other DLL.
#
# CMake reads the imports, but it looks for each DLL by its name in lower
# case, as Windows' file systems ignore case: on this build machine's,
# Qt6Core.dll is then not found as qt6core.dll. Those few are matched here
# without regard to case.
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${kadrix_binaries}
    MODULES ${kadrix_modules}
    DIRECTORIES ${kadrix_dll_dirs}
    PRE_INCLUDE_REGEXES "^qt6[a-z]*\\.dll$" "^libstdc\\+\\+-6\\.dll$" "^libgcc_s_seh-1\\.dll$" "^libwinpthread-1\\.dll$"
    PRE_EXCLUDE_REGEXES ".*"
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved)

set(matched "")
foreach(name IN LISTS unresolved)
    set(found "")
    foreach(dir IN LISTS kadrix_dll_dirs)
        file(GLOB candidates "${dir}/*.[dD][lL][lL]")
        foreach(candidate IN LISTS candidates)
            get_filename_component(candidate_name "${candidate}" NAME)
            string(TOLOWER "${candidate_name}" candidate_lower)
            if(candidate_lower STREQUAL name AND NOT found)
                set(found "${candidate}")
            endif()
        endforeach()
    endforeach()
    if(NOT found)
        message(FATAL_ERROR "No ${name} in ${kadrix_dll_dirs}")
    endif()
    list(APPEND matched "${found}")
endforeach()

# A DLL found only here is not read for imports of its own: Qt's DLLs import
# nothing but each other, the MinGW runtime and Windows, which the program
# and its plugins import too.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE SHARED_LIBRARY FILES ${resolved} ${matched})

# Debian's MinGW runtime and the Qt build carry debug information and symbol
# tables that nothing on Windows reads: without them the folder is 25 MB
# instead of 59 (libstdc++-6.dll alone 2 MB instead of 23).
if(kadrix_strip)
    set(installed "")
    foreach(dll IN LISTS resolved matched)
        get_filename_component(name "${dll}" NAME)
        list(APPEND installed "${CMAKE_INSTALL_PREFIX}/${name}")
    endforeach()
    foreach(file IN LISTS installed kadrix_installed_modules)
        execute_process(COMMAND "${kadrix_strip}" --strip-unneeded "${file}" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "Cannot strip ${file}")
        endif()
    endforeach()
endif()
