# The Windows release: a ZIP archive made by CPack (`cpack -G ZIP` in the
# Windows build) holding pixvet2.exe, the sample configuration with the
# templates and the description file it names, the manual as plain text
# (PIXVET2.TXT, rendered from the same page source as the manual pages) and
# READ.ME, every text with CR LF line ends as Windows editors expect (the
# program reads the configuration and the templates as text either way).

include(cmake/manual.cmake)

# groff renders the page as plain ASCII text, without overstriking.
find_program(PIXVET_GROFF groff)
if(NOT PIXVET_GROFF)
  message(STATUS "groff not found: no PIXVET2.TXT and no release archive")
  return()
endif()
set(PIXVET_MANUAL_TEXT ${CMAKE_BINARY_DIR}/PIXVET2.TXT)
add_custom_command(OUTPUT ${PIXVET_MANUAL_TEXT}
  COMMAND sh -c "'${PIXVET_GROFF}' -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' >\"$2\""
          sh ${CMAKE_BINARY_DIR}/man/pixvet2.1 ${PIXVET_MANUAL_TEXT}
  DEPENDS ${PIXVET_MAN_SOURCE} VERBATIM)
add_custom_target(pixvet2_manual_text ALL DEPENDS ${PIXVET_MANUAL_TEXT})

set(PIXVET_RELEASE_TEXTS)
foreach(name pixvet.cfg gif.tpl jpeg.tpl png.tpl)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_CURRENT_SOURCE_DIR}/examples/${name})
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/examples/${name} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/release/${name} "${text}")
  list(APPEND PIXVET_RELEASE_TEXTS ${CMAKE_BINARY_DIR}/release/${name})
endforeach()

install(TARGETS pixvet2 RUNTIME DESTINATION .)
install(FILES ${PIXVET_RELEASE_TEXTS} examples/files.bbs ${PIXVET_MANUAL_TEXT} cmake/READ.ME
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME pixvet2)
set(CPACK_PACKAGE_VERSION ${PIXVET_VERSION})
set(CPACK_PACKAGE_FILE_NAME pixvet2-${PIXVET_VERSION}-windows)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(PIXVET_TESTS)
  # The archive as CI makes it, and what it holds.
  add_test(NAME pixvet2.release_archive
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_release.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_CURRENT_SOURCE_DIR})
endif()
