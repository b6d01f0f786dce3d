// (tests/support/bmp_data.h)
// BMP fields set in a built file, and RLE8 and RLE4 pixel streams built code
// by code, for the tests of the BMP image-data verifier.
#ifndef PIXVET_TESTS_SUPPORT_BMP_DATA_H_
#define PIXVET_TESTS_SUPPORT_BMP_DATA_H_

#include <cstddef>
#include <cstdint>

#include "tests/support/bytes.h"
#include "tests/support/image_builders.h"

// Fields of the file header and of a 40-byte or longer information header.
const std::size_t BmpFileSizeOffset = 2;
const std::size_t BmpPixelOffsetOffset = 10;
const std::size_t BmpWidthOffset = 18;
const std::size_t BmpHeightOffset = 22;
const std::size_t BmpColorsUsedOffset = 46;

// The 32-bit little-endian field at `at` set to value; a place outside the
// file fails the test and leaves the file as it was.
Bytes set_bmp_field(Bytes file, std::size_t at, std::uint32_t value);
// The file-size field set to the file's length, so that the walk of a
// Windows header passes a file made shorter or longer.
Bytes with_size_field_of_file(Bytes file);

// Codes of an RLE stream (BMP documentation, Bitmap Compression).
// Encoded mode: count pixels of value (RLE4: its two nibbles in turn).
Bytes rle_run(unsigned count, unsigned value);
// Absolute mode: count literal pixels, one byte each (RLE8) or a nibble
// each (RLE4), padded to 16 bits.
Bytes rle8_absolute(unsigned count);
Bytes rle4_absolute(unsigned count);
Bytes rle_end_of_line();
Bytes rle_end_of_bitmap();
Bytes rle_delta(unsigned right, unsigned up);

// A sound stream for width x height (bits 8 or 4): each row runs of up to
// 255 pixels, encoded and absolute in turn, then an end of line; an end of
// bitmap after the last.
Bytes rle_rows(unsigned bits, unsigned width, unsigned height);

// bmp_file's headers and palette for fields (compression 1 or 2 as given),
// then stream as the pixel data; the file-size field made right unless
// fields.file_size gives it, the image-size field the stream's length.
Bytes bmp_rle_file(const BmpFields& fields, const Bytes& stream);

#endif  // PIXVET_TESTS_SUPPORT_BMP_DATA_H_
