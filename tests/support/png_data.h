// (tests/support/png_data.h)
// PNG image data as an encoder writes it: rows of every filter type,
// deflated by the compression library rather than stored, the seven passes
// of an interlaced image, and the compressed ancillary chunks.
#ifndef PIXVET_TESTS_SUPPORT_PNG_DATA_H_
#define PIXVET_TESTS_SUPPORT_PNG_DATA_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/bytes.h"

// data as one zlib stream, deflated at level (compress2).
std::string png_deflate(const std::string& data, int level = 9);

// The filtered rows of a width x height image of depth and colour type,
// not interlaced: each row its filter byte (0 to 4 in turn), then bytes
// that vary enough that deflate cannot shrink them much. seed varies them.
std::string png_rows(std::uint32_t width, std::uint32_t height, unsigned depth,
                     unsigned colour_type, unsigned seed = 1);
// The same image interlaced: the rows of its seven passes one after the
// other, each pass its own width and height (counted pixel by pixel), an
// empty pass without rows.
std::string png_adam7_rows(std::uint32_t width, std::uint32_t height, unsigned depth,
                           unsigned colour_type);

// IDAT chunks holding stream, piece bytes each (the last one shorter).
Bytes png_idats(const std::string& stream, std::size_t piece = 8192);

// A PNG whose IDAT run holds stream: signature, IHDR, PLTE of 2^depth
// entries for colour type 3, before, the IDAT chunks, after, IEND.
Bytes png_with_stream(std::uint32_t width, std::uint32_t height, unsigned depth,
                      unsigned colour_type, unsigned interlace, const std::string& stream,
                      const Bytes& before = Bytes(), const Bytes& after = Bytes(),
                      std::size_t piece = 8192);

// zTXt: keyword, zero, method, then the compressed text (png_deflate of
// text unless given whole in compressed).
Bytes png_ztxt(const std::string& keyword, const std::string& text, unsigned method = 0);
Bytes png_ztxt_stream(const std::string& keyword, const std::string& compressed);
// iTXt: keyword, zero, flag, method 0, language tag "en", zero, translated
// keyword, zero, then the text, deflated unless flag is 0.
Bytes png_itxt(const std::string& keyword, const std::string& text, unsigned flag);
// iCCP: profile name, zero, method 0, then the deflated profile.
Bytes png_iccp(const std::string& name, const std::string& profile);

// Where the compressed part of a zTXt or iCCP chunk (keyword, zero,
// method) starts in its data.
inline std::size_t compressed_part_at(const std::string& keyword) { return keyword.size() + 2; }

#endif  // PIXVET_TESTS_SUPPORT_PNG_DATA_H_
