# Installation under the GNU layout (the program in bin, the manual in
# share/man/man1) and the Debian package that CPack builds from it.

include(GNUInstallDirs)

install(TARGETS txtcel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian keeps manuals gzip-compressed; -n leaves out the name and the time
# stamp, so the same source gives the same package bytes.
find_program(TXTCEL_GZIP gzip)
set(txtcel_manual ${CMAKE_CURRENT_SOURCE_DIR}/man/txtcel.1)
if(TXTCEL_GZIP)
  set(txtcel_manual_copy ${CMAKE_CURRENT_BINARY_DIR}/man/txtcel.1)
  add_custom_command(OUTPUT ${txtcel_manual_copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${txtcel_manual} ${txtcel_manual_copy}
    COMMAND ${TXTCEL_GZIP} -9 -n -f ${txtcel_manual_copy}
    DEPENDS ${txtcel_manual}
    COMMENT "Compressing the manual"
    VERBATIM)
  add_custom_target(txtcel_manual ALL DEPENDS ${txtcel_manual_copy}.gz)
  install(FILES ${txtcel_manual_copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${txtcel_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The license goes with the program; Debian reads it as the package's
# copyright file.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The package takes its name, version and summary from the project.
set(TXTCEL_MAINTAINER "txtcel maintainers <maintainers@txtcel.invalid>"
    CACHE STRING "The Maintainer field of the Debian package: a name and an address")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "txtcel writes every character of a DOS text file as a two-byte cell, the\n"
  "character and a colour attribute, and fills every line out with blank\n"
  "cells to the 80 columns of a display row: the layout of PC text-mode\n"
  "display memory. The output is named after the input by DOS rules.")
set(CPACK_PACKAGE_CONTACT ${TXTCEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TXTCEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
