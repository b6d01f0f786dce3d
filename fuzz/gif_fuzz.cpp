// (fuzz/gif_fuzz.cpp)
// libFuzzer target: the GIF checker on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_one(FuzzChecker::Gif, data, size);
  return 0;
}
