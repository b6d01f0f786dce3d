# libjpeg for pixvet2.exe, from Debian's libjpeg-turbo source tree
# (PIXVET_MINGW_JPEG_SOURCE). The SIMD paths would need an assembler the
# build does not otherwise use, and the decoder's speed counts on the Linux
# build. jconfig.h is made in the build tree, the other headers stand in the
# source.
include(cmake/mingw_library.cmake)
pixvet_mingw_library(pixvet_jpeg SOURCE ${PIXVET_MINGW_JPEG_SOURCE} TARGETS jpeg-static
                     ARCHIVES libjpeg.a INCLUDES .
                     CMAKE_ARGS -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF
                                -DWITH_TURBOJPEG=OFF)
