# A folder that runs on a Windows machine with nothing else installed: the
# program, the Qt and MinGW runtime DLLs it loads (found by CMake from the
# program's imports), the platform plugin, the style, Qt's Russian texts and
# a qt.conf that makes Qt look for them beside the program. `cmake --install`
# lays it out under the prefix; the installer packs the same files.

# A MinGW build: CMake reads the imports of Windows programs with the
# cross binutils' objdump (MSVC's dumpbin is its default), and the compiler
# knows where its runtime DLLs are.
if(MINGW)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    find_program(KADRIX_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${KADRIX_MINGW_OBJDUMP})
    set(dll_dirs "")
    foreach(dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(dir "${path}" DIRECTORY)
        list(APPEND dll_dirs "${dir}")
    endforeach()
    set(KADRIX_WINDOWS_DLL_DIRS "${dll_dirs}" CACHE INTERNAL "Folders of the MinGW runtime DLLs")
endif()

# Qt's Russian texts: those of the Qt in use, or, since translations are the
# same files on every system, the host's (a Qt built from qtbase alone has
# none).
find_file(KADRIX_QT_RU_TRANSLATION qtbase_ru.qm
    PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} /usr/share/qt6/translations
    NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)

function(kadrix_deploy_windows target)
    get_target_property(qt_core_dll Qt6::Core LOCATION)
    get_filename_component(qt_bin "${qt_core_dll}" DIRECTORY)

    install(TARGETS ${target} RUNTIME DESTINATION .)
    # Plugins are loaded at run time, so no import names them.
    install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin LIBRARY DESTINATION plugins/platforms)
    install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsVistaStylePlugin LIBRARY DESTINATION plugins/styles)
    # The DLLs they load, found from their imports.
    install(CODE "
        set(kadrix_binaries \"$<TARGET_FILE:${target}>\")
        set(kadrix_modules \"$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>;$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>\")
        set(kadrix_dll_dirs \"${qt_bin};${KADRIX_WINDOWS_DLL_DIRS}\")
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM \"${CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM}\")
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL \"${CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL}\")
        set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND}\")
        set(kadrix_strip \"${CMAKE_STRIP}\")
        set(kadrix_installed_modules \"\${CMAKE_INSTALL_PREFIX}/plugins/platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>;\${CMAKE_INSTALL_PREFIX}/plugins/styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin>\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/InstallWindowsDlls.cmake\")
    ")
    if(KADRIX_QT_RU_TRANSLATION)
        install(FILES ${KADRIX_QT_RU_TRANSLATION} DESTINATION translations)
    endif()
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix=.\nPlugins=plugins\nTranslations=translations\n")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)
endfunction()
