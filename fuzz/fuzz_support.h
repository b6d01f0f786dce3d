// (fuzz/fuzz_support.h)
// Runs one checker on arbitrary bytes through a real stream and stops the
// fuzzer when the record breaks a promise the pipeline relies on.
#ifndef PIXVET_FUZZ_FUZZ_SUPPORT_H_
#define PIXVET_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>

enum class FuzzChecker { Gif, Jpeg, Bmp, Png, Webp };

// Writes the bytes to this process's scratch file and runs the checker on
// them three times: a normal check, -I, and a check with the image data
// verified (DECODE_CHECK).
void fuzz_one(FuzzChecker checker, const std::uint8_t* data, std::size_t size);

#endif  // PIXVET_FUZZ_FUZZ_SUPPORT_H_
