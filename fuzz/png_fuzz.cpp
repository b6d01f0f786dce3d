// (fuzz/png_fuzz.cpp)
// libFuzzer target: the PNG checker on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_one(FuzzChecker::Png, data, size);
  return 0;
}
