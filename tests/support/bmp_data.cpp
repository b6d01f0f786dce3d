// (tests/support/bmp_data.cpp)
// BMP fields set in a built file, and RLE streams built code by code.
#include "tests/support/bmp_data.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::size_t ImageSizeOffset = 34;  // biSizeImage
const unsigned MaxRun = 255;

std::uint32_t le32_of(const Bytes& file, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t(std::uint8_t(file.data[at + i])) << 8 * i;
  return value;
}

Bytes rle_absolute(unsigned count, unsigned data_bytes) {
  Bytes run = Bytes().u8(0).u8(count);
  for (unsigned i = 0; i < data_bytes; ++i) run.u8(i);
  if (data_bytes % 2 != 0) run.u8(0);
  return run;
}

}  // namespace

Bytes set_bmp_field(Bytes file, std::size_t at, std::uint32_t value) {
  if (at > file.size() || file.size() - at < 4) {
    ADD_FAILURE() << "no 32-bit field at " << at << " in a file of " << file.size();
    return file;
  }
  for (std::size_t i = 0; i < 4; ++i) file.data[at + i] = char((value >> 8 * i) & 0xFF);
  return file;
}

Bytes with_size_field_of_file(Bytes file) {
  return set_bmp_field(file, BmpFileSizeOffset, std::uint32_t(file.size()));
}

Bytes rle_run(unsigned count, unsigned value) { return Bytes().u8(count).u8(value); }
Bytes rle8_absolute(unsigned count) { return rle_absolute(count, count); }
Bytes rle4_absolute(unsigned count) { return rle_absolute(count, (count + 1) / 2); }
Bytes rle_end_of_line() { return Bytes().u8(0).u8(0); }
Bytes rle_end_of_bitmap() { return Bytes().u8(0).u8(1); }
Bytes rle_delta(unsigned right, unsigned up) { return Bytes().u8(0).u8(2).u8(right).u8(up); }

Bytes rle_rows(unsigned bits, unsigned width, unsigned height) {
  Bytes stream;
  for (unsigned y = 0; y < height; ++y) {
    bool absolute = (y % 2) != 0;
    for (unsigned left = width; left > 0; absolute = !absolute) {
      const unsigned count = std::min(left, MaxRun);
      // Absolute mode needs three pixels at least; 1 and 2 are escapes.
      if (absolute && count >= 3) {
        stream.append(bits == 8 ? rle8_absolute(count) : rle4_absolute(count));
      } else {
        stream.append(rle_run(count, y & 0x0F));
      }
      left -= count;
    }
    stream.append(rle_end_of_line());
  }
  return stream.append(rle_end_of_bitmap());
}

Bytes bmp_rle_file(const BmpFields& fields, const Bytes& stream) {
  const Bytes headers = bmp_file(fields);
  Bytes file = headers.prefix(le32_of(headers, BmpPixelOffsetOffset)).append(stream);
  file = set_bmp_field(file, ImageSizeOffset, std::uint32_t(stream.size()));
  if (fields.file_size < 0) file = with_size_field_of_file(file);
  return file;
}
