# The libraries the logic links, each as a static archive: nothing to bind
# at start-up, and no DLL beside pixvet2.exe. Sets PIXVET_DEFLATE_LIBRARIES,
# PIXVET_JPEG_LIBRARIES and PIXVET_WEBP_LIBRARIES, and puts a decode-none
# source in LOGIC_SOURCES for a decoder a Windows build goes without.
# zlib, for inflating PNG data.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
# Every library looked up below is found as its archive only.
set(PIXVET_LIBRARY_SUFFIXES ${CMAKE_FIND_LIBRARY_SUFFIXES})
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# libdeflate's archive the same way, for the PNG chunk CRC. Debian has none
# for MinGW: the Windows build compiles it from Debian's source package
# (PIXVET_MINGW_DEFLATE_SOURCE, as tools/lib.sh configures it).
set(PIXVET_MINGW_DEFLATE_SOURCE "" CACHE PATH "libdeflate's source tree for the MinGW-w64 build")
if(WIN32)
  if(NOT PIXVET_MINGW_DEFLATE_SOURCE)
    message(FATAL_ERROR "pixvet2.exe needs PIXVET_MINGW_DEFLATE_SOURCE (tools/lib.sh configure_windows)")
  endif()
  include(cmake/mingw_deflate.cmake)
  set(PIXVET_DEFLATE_LIBRARIES pixvet_deflate)
else()
  find_path(PIXVET_DEFLATE_INCLUDE libdeflate.h REQUIRED)
  find_library(PIXVET_DEFLATE_ARCHIVE NAMES libdeflate.a REQUIRED)
  add_library(pixvet_deflate INTERFACE)
  target_include_directories(pixvet_deflate INTERFACE ${PIXVET_DEFLATE_INCLUDE})
  target_link_libraries(pixvet_deflate INTERFACE ${PIXVET_DEFLATE_ARCHIVE})
  set(PIXVET_DEFLATE_LIBRARIES pixvet_deflate)
endif()
# libjpeg's archive the same way, for the JPEG verifier of DECODE_CHECK.
# Debian has none for MinGW: the Windows build makes its own from Debian's
# source package (PIXVET_MINGW_JPEG_SOURCE, as tools/lib.sh configures it);
# a Windows build without one links jpeg_decode_none.cpp, and the program
# says at start-up that it decodes no JPEG.
set(PIXVET_MINGW_JPEG_SOURCE "" CACHE PATH "libjpeg-turbo's source tree for the MinGW-w64 build")
set(PIXVET_JPEG_LIBRARIES)
if(WIN32 AND PIXVET_MINGW_JPEG_SOURCE)
  include(cmake/mingw_jpeg.cmake)
  set(PIXVET_JPEG_LIBRARIES pixvet_jpeg)
else()
  if(WIN32)
    find_package(JPEG)
  else()
    find_package(JPEG REQUIRED)
  endif()
  if(JPEG_FOUND)
    set(PIXVET_JPEG_LIBRARIES JPEG::JPEG)
  endif()
endif()
if(NOT PIXVET_JPEG_LIBRARIES)
  list(TRANSFORM LOGIC_SOURCES REPLACE "^formats/jpeg_decode\\.cpp$" "formats/jpeg_decode_none.cpp")
endif()
# libwebp's archives the same way, for the WebP verifier. Debian has none for
# MinGW either: the Windows build makes its own from Debian's source package
# (PIXVET_MINGW_WEBP_SOURCE, as tools/lib.sh configures it); a Windows build
# without one links webp_decode_none.cpp, and the program says at start-up
# that it decodes no WebP.
set(PIXVET_MINGW_WEBP_SOURCE "" CACHE PATH "libwebp's source tree for the MinGW-w64 build")
set(PIXVET_WEBP_LIBRARIES)
if(WIN32 AND PIXVET_MINGW_WEBP_SOURCE)
  include(cmake/mingw_webp.cmake)
  set(PIXVET_WEBP_LIBRARIES pixvet_webp)
else()
  find_path(WEBP_INCLUDE_DIR webp/demux.h)
  find_library(WEBP_DEMUX_LIBRARY webpdemux)
  find_library(WEBP_LIBRARY webp)
endif()
if(PIXVET_WEBP_LIBRARIES)
elseif(WEBP_INCLUDE_DIR AND WEBP_DEMUX_LIBRARY AND WEBP_LIBRARY)
  add_library(pixvet_webp INTERFACE)
  target_include_directories(pixvet_webp INTERFACE ${WEBP_INCLUDE_DIR})
  # The demuxer calls into the decoder, so it comes first.
  target_link_libraries(pixvet_webp INTERFACE ${WEBP_DEMUX_LIBRARY} ${WEBP_LIBRARY} m)
  set(PIXVET_WEBP_LIBRARIES pixvet_webp)
elseif(WIN32)
  list(TRANSFORM LOGIC_SOURCES REPLACE "^formats/webp_decode\\.cpp$" "formats/webp_decode_none.cpp")
else()
  message(FATAL_ERROR "libwebp is missing: bash tools/setup.sh installs libwebp-dev")
endif()
set(CMAKE_FIND_LIBRARY_SUFFIXES ${PIXVET_LIBRARY_SUFFIXES})
