# A C library for pixvet2.exe, built from the tree of Debian's source
# package (tools/lib.sh's debian_source unpacks it) with the same MinGW-w64
# toolchain, as static archives: no DLL beside the program. Makes the
# interface target NAME, which brings the archives (in the order given: a
# caller before what it calls), the headers and the build step that makes
# them. INCLUDES are folders of the build tree, SOURCE_INCLUDES of the source
# tree (the source tree itself when none is given).
#   pixvet_mingw_library(NAME SOURCE tree TARGETS cmake-target... ARCHIVES file-in-build...
#                        [INCLUDES dir...] [SOURCE_INCLUDES dir...] [CMAKE_ARGS arg...])
include(ExternalProject)
function(pixvet_mingw_library name)
  cmake_parse_arguments(PARSE_ARGV 1 LIB "" "SOURCE"
                        "TARGETS;ARCHIVES;INCLUDES;SOURCE_INCLUDES;CMAKE_ARGS")
  set(build ${CMAKE_BINARY_DIR}/${name}-build)
  set(steps)
  foreach(target IN LISTS LIB_TARGETS)
    list(APPEND steps COMMAND ${CMAKE_COMMAND} --build ${build} --target ${target})
  endforeach()
  set(archives)
  foreach(archive IN LISTS LIB_ARCHIVES)
    list(APPEND archives ${build}/${archive})
  endforeach()
  ExternalProject_Add(${name}_build
    SOURCE_DIR ${LIB_SOURCE}
    BINARY_DIR ${build}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_INSTALL_PREFIX=${build}/unused -DBUILD_SHARED_LIBS=OFF ${LIB_CMAKE_ARGS}
    BUILD_COMMAND ${steps}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${archives})
  add_library(${name} INTERFACE)
  set(includes)
  foreach(dir IN LISTS LIB_SOURCE_INCLUDES)
    list(APPEND includes ${LIB_SOURCE}/${dir})
  endforeach()
  if(NOT LIB_SOURCE_INCLUDES)
    set(includes ${LIB_SOURCE})
  endif()
  foreach(dir IN LISTS LIB_INCLUDES)
    list(APPEND includes ${build}/${dir})
  endforeach()
  target_include_directories(${name} INTERFACE ${includes})
  target_link_libraries(${name} INTERFACE ${archives})
  add_dependencies(${name} ${name}_build)
endfunction()
