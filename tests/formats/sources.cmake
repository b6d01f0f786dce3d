set(TEST_formats_SOURCES
  tests/formats/detect_test.cpp
  tests/formats/gif_test.cpp
  tests/formats/jpeg_test.cpp
  tests/formats/bmp_test.cpp
  tests/formats/png_test.cpp
  tests/formats/samples_test.cpp
)
