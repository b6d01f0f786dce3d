// (tests/support/png_data.cpp)
// PNG rows, passes and deflated chunks for the tests of the image data.
#include "tests/support/png_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "tests/support/image_builders.h"

namespace {

std::size_t row_bytes(std::uint32_t width, unsigned depth, unsigned colour_type) {
  return (std::size_t(width) * depth * png_channels(colour_type) + 7) / 8;
}

// Appends height rows of row bytes each, filter types 0 to 4 in turn,
// their bytes from a linear congruential sequence started by seed.
void append_rows(std::string* out, std::size_t bytes, std::uint32_t height, unsigned seed) {
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    out->push_back(char(y % 5));
    for (std::size_t x = 0; x < bytes; ++x) {
      state = state * 1103515245u + 12345u;
      out->push_back(char((state >> 16) & 0xFF));
    }
  }
}

}  // namespace

std::string png_deflate(const std::string& data, int level) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<Bytef> out(size);
  const int code = compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                             uLong(data.size()), level);
  EXPECT_EQ(Z_OK, code);
  return std::string(reinterpret_cast<const char*>(out.data()), size);
}

std::string png_rows(std::uint32_t width, std::uint32_t height, unsigned depth,
                     unsigned colour_type, unsigned seed) {
  std::string rows;
  append_rows(&rows, row_bytes(width, depth, colour_type), height, seed);
  return rows;
}

std::string png_adam7_rows(std::uint32_t width, std::uint32_t height, unsigned depth,
                           unsigned colour_type) {
  // Pass of each pixel in the 8 x 8 tile that repeats over the image.
  static const char* const Tile[8] = {"16462646", "77777777", "56565656", "77777777",
                                      "36463646", "77777777", "56565656", "77777777"};
  std::string rows;
  for (int pass = 1; pass <= 7; ++pass) {
    std::uint32_t columns = 0, lines = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
      std::uint32_t in_line = 0;
      for (std::uint32_t x = 0; x < width; ++x) {
        if (Tile[y % 8][x % 8] - '0' == pass) ++in_line;
      }
      if (in_line > 0) {
        columns = in_line;
        ++lines;
      }
    }
    if (columns > 0) append_rows(&rows, row_bytes(columns, depth, colour_type), lines, pass);
  }
  return rows;
}

Bytes png_idats(const std::string& stream, std::size_t piece) {
  Bytes chunks;
  std::size_t at = 0;
  do {
    const std::size_t take = stream.size() - at < piece ? stream.size() - at : piece;
    chunks.append(png_chunk("IDAT", stream.substr(at, take)));
    at += take;
  } while (at < stream.size());
  return chunks;
}

Bytes png_with_stream(std::uint32_t width, std::uint32_t height, unsigned depth,
                      unsigned colour_type, unsigned interlace, const std::string& stream,
                      const Bytes& before, const Bytes& after, std::size_t piece) {
  Bytes file = png_signature().append(png_ihdr(width, height, depth, colour_type, interlace));
  if (colour_type == 3) file.append(png_plte(1u << depth));
  return file.append(before).append(png_idats(stream, piece)).append(after).append(png_iend());
}

Bytes png_ztxt(const std::string& keyword, const std::string& text, unsigned method) {
  return png_chunk("zTXt", keyword + std::string(1, '\0') + char(method) + png_deflate(text));
}

Bytes png_ztxt_stream(const std::string& keyword, const std::string& compressed) {
  return png_chunk("zTXt", keyword + std::string(2, '\0') + compressed);
}

Bytes png_itxt(const std::string& keyword, const std::string& text, unsigned flag) {
  const std::string fields = keyword + std::string(1, '\0') + char(flag) + std::string(1, '\0') +
                             "en" + std::string(1, '\0') + "Kommentar" + std::string(1, '\0');
  return png_chunk("iTXt", fields + (flag != 0 ? png_deflate(text) : text));
}

Bytes png_iccp(const std::string& name, const std::string& profile) {
  return png_chunk("iCCP", name + std::string(2, '\0') + png_deflate(profile));
}
