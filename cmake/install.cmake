# What `cmake --install` puts where, and the Debian package made by CPack.

include(cmake/manual.cmake)
set(PIXVET_DOC_DIR share/doc/pixvet)

install(TARGETS pixvet2 pixvet RUNTIME DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/man/pixvet2.1 ${CMAKE_BINARY_DIR}/man/pixvet.1
        DESTINATION share/man/man1)
# The whole sample area: configuration, templates, description file, uploads.
install(DIRECTORY examples/ DESTINATION ${PIXVET_DOC_DIR}/examples)
install(FILES README.md DESTINATION ${PIXVET_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixvet)
set(CPACK_PACKAGE_VERSION ${PIXVET_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checks uploaded GIF, JPEG, BMP and PNG files for bulletin boards")
set(CPACK_PACKAGE_CONTACT "PixVet developers <pixvet@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(PIXVET_TESTS)
  # groff renders both pages without a warning; they and the README list
  # every keyword, result code and exit code.
  add_test(NAME manual COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_manual.sh
           ${CMAKE_BINARY_DIR}/man ${CMAKE_CURRENT_SOURCE_DIR})
  # Every example command of each page, run on a copy of the sample area.
  foreach(program pixvet2 pixvet)
    add_test(NAME ${program}.manual_examples
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_examples.sh
                     ${CMAKE_BINARY_DIR}/man/${program}.1 $<TARGET_FILE:${program}>
                     ${CMAKE_CURRENT_SOURCE_DIR}/examples)
  endforeach()
  # The upload-tester wrapper of docs/boards.md, as it stands there.
  add_test(NAME boards_wrapper
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/check_boards.sh
                   ${CMAKE_CURRENT_SOURCE_DIR}/docs/boards.md $<TARGET_FILE:pixvet2>
                   ${CMAKE_CURRENT_SOURCE_DIR}/examples)
endif()
