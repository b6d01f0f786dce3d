// (tests/support/gif_data.h)
// GIF image data for the verifier's tests: LZW codes packed at the widths a
// decoder reads them, a real LZW encoder whose codes grow to 12 bits, and
// where an image's data starts in a built file.
#ifndef PIXVET_TESTS_SUPPORT_GIF_DATA_H_
#define PIXVET_TESTS_SUPPORT_GIF_DATA_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

// The codes, lowest bit first, each at the width a decoder expects then: a
// clear code resets it to min_code_size + 1, each later code but the first
// after a clear defines an entry while the table has fewer than 4096, and
// the width grows when the next free entry reaches 2^width (at most 12).
// Neither a clear nor the end code is added: the list is written as given.
std::string gif_pack_codes(unsigned min_code_size, const std::vector<unsigned>& codes);

// What a full table does in gif_lzw_codes.
enum class FullTable {
  Clear,  // a clear code, and the table starts again
  Keep,   // no clear: 12-bit codes go on without new entries (deferred clear)
};

// The codes of a real LZW encoder over pixels (each below 2^min_code_size):
// a clear code first, the longest known string each time, the end code last.
std::vector<unsigned> gif_lzw_codes(unsigned min_code_size, const std::vector<unsigned>& pixels,
                                    FullTable full);

// count pixels below colors, from a fixed pseudo-random sequence: data that
// compresses badly, so that it is long and fills the table often.
std::vector<unsigned> gif_noise_pixels(std::size_t count, unsigned colors);

// Where the LZW minimum code size byte of the nth image (from 0) is, found
// by walking the blocks of a built GIF; not found: fails the test and gives
// the file's size.
std::size_t gif_image_data_at(const Bytes& file, int nth = 0);

#endif  // PIXVET_TESTS_SUPPORT_GIF_DATA_H_
