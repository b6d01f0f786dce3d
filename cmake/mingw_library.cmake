# A C library for pixvet2.exe, built from the tree of Debian's source
# package (tools/lib.sh's debian_source unpacks it) with the same MinGW-w64
# toolchain, as a static archive: no DLL beside the program. Makes the
# interface target NAME, which brings the archive, its headers and the build
# step that makes them.
#   pixvet_mingw_library(NAME SOURCE tree TARGET cmake-target ARCHIVE file-in-build
#                        [INCLUDES dir-in-build...] [CMAKE_ARGS arg...])
include(ExternalProject)
function(pixvet_mingw_library name)
  cmake_parse_arguments(PARSE_ARGV 1 LIB "" "SOURCE;TARGET;ARCHIVE" "INCLUDES;CMAKE_ARGS")
  set(build ${CMAKE_BINARY_DIR}/${name}-build)
  ExternalProject_Add(${name}_build
    SOURCE_DIR ${LIB_SOURCE}
    BINARY_DIR ${build}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_INSTALL_PREFIX=${build}/unused -DBUILD_SHARED_LIBS=OFF ${LIB_CMAKE_ARGS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${build} --target ${LIB_TARGET}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${build}/${LIB_ARCHIVE})
  add_library(${name} INTERFACE)
  set(includes ${LIB_SOURCE})
  foreach(dir IN LISTS LIB_INCLUDES)
    list(APPEND includes ${build}/${dir})
  endforeach()
  target_include_directories(${name} INTERFACE ${includes})
  target_link_libraries(${name} INTERFACE ${build}/${LIB_ARCHIVE})
  add_dependencies(${name} ${name}_build)
endfunction()
