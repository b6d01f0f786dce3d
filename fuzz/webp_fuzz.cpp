// (fuzz/webp_fuzz.cpp)
// libFuzzer target: the WebP checker, its verifier and its metadata copy on
// arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_one(FuzzChecker::Webp, data, size);
  return 0;
}
