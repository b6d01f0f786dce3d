set(FORMATS_SOURCES
  formats/detect.cpp
  formats/gif.cpp
  formats/jpeg.cpp
  formats/bmp.cpp
  formats/check.cpp
)
