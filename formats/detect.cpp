// (formats/detect.cpp)
// Placeholder until the checkers land: every file is Unknown.
#include "formats/detect.h"

ImageFormat detect_format(Stream*) { return Unknown; }
Int read_sub_block(Stream*, char* buffer, ResultCode*) {
  buffer[0] = 0;
  return 0;
}
Int skip_bytes(Stream*, std::int32_t) { return -1; }
