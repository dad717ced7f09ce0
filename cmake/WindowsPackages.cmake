# Read by cpack for each package of Kadrix for Windows it makes
# (CPACK_PROJECT_CONFIG_FILE), with CPACK_GENERATOR naming that package's.

if(CPACK_GENERATOR STREQUAL "ZIP")
    # The same folder as the installer's, to unpack anywhere and run as it is.
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-portable")
elseif(CPACK_GENERATOR STREQUAL "NSIS")
    # Explorer's "Open with" for text files: Kadrix registered as an
    # application (Software\Classes\Applications\Kadrix.exe), with the types
    # it opens and its open command, as Windows documents it. Nothing makes
    # it the default program of .txt, which stays the user's choice. SHCTX is
    # where the installer writes: the machine's classes when it runs as an
    # administrator, the user's otherwise; the uninstaller takes the same, and
    # removes that key and nothing else. The shell is told that associations
    # changed, so that Explorer's menus show it at once.
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  WriteRegStr SHCTX "Software\Classes\Applications\Kadrix.exe" "FriendlyAppName" "Kadrix"
  WriteRegStr SHCTX "Software\Classes\Applications\Kadrix.exe\SupportedTypes" ".txt" ""
  WriteRegStr SHCTX "Software\Classes\Applications\Kadrix.exe\shell\open\command" "" '"$INSTDIR\Kadrix.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
]=])
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  DeleteRegKey SHCTX "Software\Classes\Applications\Kadrix.exe"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
]=])
    # Apps & features: the size of the installed folder in KiB, and no
    # Modify or Repair, as DWORDs, the type Windows' own entries have (CPack
    # writes the last two as strings).
    string(APPEND CPACK_NSIS_DEFINES "\n!include FileFunc.nsh")
    string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "@uninstall@" "EstimatedSize" $0
  WriteRegDWORD SHCTX "@uninstall@" "NoModify" 1
  WriteRegDWORD SHCTX "@uninstall@" "NoRepair" 1
]=])
    # The key the installer keeps its own values in goes first, so that the
    # company's key above it goes too when nothing is left in it (/ifempty:
    # no value and no subkey). Where the installer wrote into the user's
    # part of the registry, the user's settings keep it.
    string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  DeleteRegKey SHCTX "Software\@vendor@\@installer@"
  DeleteRegKey /ifempty SHCTX "Software\@vendor@"
]=])
    foreach(commands CPACK_NSIS_EXTRA_INSTALL_COMMANDS CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS)
        string(REPLACE "@uninstall@"
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}"
            ${commands} "${${commands}}")
        string(REPLACE "@vendor@" "${CPACK_PACKAGE_VENDOR}" ${commands} "${${commands}}")
        string(REPLACE "@installer@" "${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}" ${commands} "${${commands}}")
    endforeach()
endif()
