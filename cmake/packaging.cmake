# Installation under the GNU layout (the programs in bin, the manuals in
# share/man/man1) and the Debian package that CPack builds from it.

# The DOS build is packaged as a ZIP whose files go straight into a folder
# of a DOS machine or a DOSBox drive: the program, its manual for DOS users
# (docs/dos/TXTCEL.TXT, plain text), a README and the license, all with 8.3
# names and CR LF line ends.
if(TXTCEL_DOS)
  set(txtcel_crlf ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake)
  set(txtcel_dos_texts)
  foreach(text docs/dos/TXTCEL.TXT:TXTCEL.TXT docs/dos/README.TXT:README.TXT LICENSE:LICENSE.TXT)
    string(REPLACE ":" ";" text ${text})
    list(GET text 0 source)
    list(GET text 1 name)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${source}
              -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${name} -P ${txtcel_crlf}
      DEPENDS ${source} ${txtcel_crlf}
      COMMENT "Writing ${name} with CR LF line ends"
      VERBATIM)
    list(APPEND txtcel_dos_texts ${CMAKE_CURRENT_BINARY_DIR}/${name})
  endforeach()
  add_custom_target(txtcel_dos_texts ALL DEPENDS ${txtcel_dos_texts})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TXTCEL.COM ${txtcel_dos_texts} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-dos)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)

set(txtcel_programs txtcel)
if(TARGET scrtool)
  list(APPEND txtcel_programs scrtool)
endif()
install(TARGETS ${txtcel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Debian keeps manuals gzip-compressed; -n leaves out the name and the time
# stamp, so the same source gives the same package bytes.
find_program(TXTCEL_GZIP gzip)
foreach(page ${txtcel_programs})
  set(manual ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1)
  if(TXTCEL_GZIP)
    set(manual_copy ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1)
    add_custom_command(OUTPUT ${manual_copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${manual} ${manual_copy}
      COMMAND ${TXTCEL_GZIP} -9 -n -f ${manual_copy}
      DEPENDS ${manual}
      COMMENT "Compressing the manual of ${page}"
      VERBATIM)
    add_custom_target(${page}_manual ALL DEPENDS ${manual_copy}.gz)
    install(FILES ${manual_copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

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
  "display memory. The output is named after the input by DOS rules.\n"
  "scrtool makes screen images from code page 437 or UTF-8 text in pipes,\n"
  "shows them in a terminal and turns them back into text.")
set(CPACK_PACKAGE_CONTACT ${TXTCEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TXTCEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# scrtool loads the drawing library when png runs, so no link names it.
if(TXTCEL_WITH_PNG AND TARGET scrtool)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libansilove1")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

# The Windows build is packaged as a ZIP to unzip anywhere: the programs,
# their manuals as web pages, the README and the license side by side in one
# folder, the text files with the CR LF line ends of Windows. Only what is
# installed for it goes in; the layout above is for POSIX systems.
if(WIN32)
  install(TARGETS ${txtcel_programs} RUNTIME DESTINATION . COMPONENT windows_zip)
  set(zip_text_dir ${CMAKE_CURRENT_BINARY_DIR}/zip-text)
  set(zip_texts)
  # Puts the text file `text` in the ZIP as `name`, in CR LF.
  macro(txtcel_zip_text text name)
    add_custom_command(OUTPUT ${zip_text_dir}/${name}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${text} -DOUTPUT=${zip_text_dir}/${name}
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${text} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/crlf.cmake
      COMMENT "Writing ${name} for the ZIP, in CR LF"
      VERBATIM)
    list(APPEND zip_texts ${zip_text_dir}/${name})
    install(FILES ${zip_text_dir}/${name} DESTINATION . COMPONENT windows_zip)
  endmacro()
  find_program(TXTCEL_MANDOC mandoc)
  foreach(page ${txtcel_programs})
    set(manual ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1)
    if(TXTCEL_MANDOC)
      set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/${page}.html)
      add_custom_command(OUTPUT ${manual_page}
        COMMAND sh -c "\"$0\" -T html \"$1\" > \"$2\"" ${TXTCEL_MANDOC} ${manual} ${manual_page}
        DEPENDS ${manual}
        COMMENT "Writing the manual of ${page} as a web page"
        VERBATIM)
      txtcel_zip_text(${manual_page} ${page}.html)
    else()
      message(WARNING "mandoc is not installed: the ZIP holds the manual of ${page} as it is written")
      txtcel_zip_text(${manual} ${page}.1)
    endif()
  endforeach()
  txtcel_zip_text(${CMAKE_CURRENT_SOURCE_DIR}/README.md README.md)
  txtcel_zip_text(${CMAKE_CURRENT_SOURCE_DIR}/LICENSE LICENSE.txt)
  add_custom_target(txtcel_zip_texts ALL DEPENDS ${zip_texts})
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows_zip)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x64)
endif()
include(CPack)
