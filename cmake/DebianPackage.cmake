# Run by CPack on the staged tree of the Debian package, before it is packed:
# what a Debian package carries beyond what make install puts in place. The
# program is stripped the way Debian's own packages are, debug information
# and the compiler's notes left out; the package's changelog joins the
# licence statement, and lintian learns which of its hints do not apply.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(program "${usr}/bin/Kadrix")
if(NOT EXISTS "${program}")
    message(FATAL_ERROR "the staged package holds no ${program}")
endif()
execute_process(
    COMMAND ${CPACK_KADRIX_STRIP} --remove-section=.comment --remove-section=.note "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
file(COPY "${CPACK_KADRIX_DEBIAN_CHANGELOG}" DESTINATION "${usr}/share/doc/kadrix"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_KADRIX_LINTIAN_OVERRIDES}" DESTINATION "${usr}/share/lintian/overrides"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${usr}/share/lintian/overrides/lintian-overrides" "${usr}/share/lintian/overrides/kadrix")
