# libwebp for pixvet2.exe, from Debian's libwebp source tree
# (PIXVET_MINGW_WEBP_SOURCE): the decoder and the demuxer (WebPAnimDecoder),
# nothing of the tools. Without threads, as the verifier decodes on one.
include(cmake/mingw_library.cmake)
pixvet_mingw_library(pixvet_webp SOURCE ${PIXVET_MINGW_WEBP_SOURCE} TARGETS webpdemux
                     ARCHIVES libwebpdemux.a libwebp.a SOURCE_INCLUDES src
                     CMAKE_ARGS -DWEBP_USE_THREAD=OFF -DWEBP_BUILD_ANIM_UTILS=OFF
                                -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
                                -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF
                                -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF
                                -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF
                                -DWEBP_BUILD_EXTRAS=OFF)
