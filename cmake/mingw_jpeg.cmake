# libjpeg for pixvet2.exe, built from Debian's source package of
# libjpeg-turbo (tools/lib.sh unpacks it; PIXVET_MINGW_JPEG_SOURCE names the
# tree) with the same MinGW-w64 toolchain, as a static archive: no DLL
# beside the program. The SIMD paths would need an assembler the build does
# not otherwise use, and the decoder's speed counts on the Linux build.
include(ExternalProject)
set(PIXVET_JPEG_BUILD ${CMAKE_BINARY_DIR}/libjpeg-turbo)
ExternalProject_Add(libjpeg_turbo
  SOURCE_DIR ${PIXVET_MINGW_JPEG_SOURCE}
  BINARY_DIR ${PIXVET_JPEG_BUILD}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX=${PIXVET_JPEG_BUILD}/unused
             -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${PIXVET_JPEG_BUILD} --target jpeg-static
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${PIXVET_JPEG_BUILD}/libjpeg.a)
add_library(pixvet_jpeg INTERFACE)
# jconfig.h is made in the build tree, the other headers stand in the source.
target_include_directories(pixvet_jpeg INTERFACE ${PIXVET_MINGW_JPEG_SOURCE} ${PIXVET_JPEG_BUILD})
target_link_libraries(pixvet_jpeg INTERFACE ${PIXVET_JPEG_BUILD}/libjpeg.a)
add_dependencies(pixvet_jpeg libjpeg_turbo)
