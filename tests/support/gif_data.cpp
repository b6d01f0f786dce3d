// (tests/support/gif_data.cpp)
// LZW codes and their packing for GIF fixtures, and the walk that finds an
// image's data.
#include "tests/support/gif_data.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

const unsigned MaxCodeBits = 12;
const unsigned TableSize = 1u << MaxCodeBits;

unsigned byte_at(const Bytes& file, std::size_t at) { return std::uint8_t(file.data[at]); }

// Passes over data sub-blocks from at to after their terminator; the
// file's size when they run past it.
std::size_t after_sub_blocks(const Bytes& file, std::size_t at) {
  while (at < file.size()) {
    const unsigned count = byte_at(file, at);
    at += 1 + count;
    if (count == 0) return at;
  }
  return file.size();
}

}  // namespace

std::string gif_pack_codes(unsigned min_code_size, const std::vector<unsigned>& codes) {
  const unsigned clear = 1u << min_code_size;
  unsigned width = min_code_size + 1;
  unsigned next = clear + 2;
  bool first = true;  // the first code since a clear defines nothing
  std::string out;
  std::uint32_t bits = 0;
  unsigned held = 0;
  for (unsigned code : codes) {
    bits |= std::uint32_t(code) << held;
    held += width;
    while (held >= 8) {
      out.push_back(char(bits & 0xFF));
      bits >>= 8;
      held -= 8;
    }
    if (code == clear) {
      width = min_code_size + 1;
      next = clear + 2;
      first = true;
      continue;
    }
    if (!first && next < TableSize) {
      ++next;
      if (next == (1u << width) && width < MaxCodeBits) ++width;
    }
    first = false;
  }
  if (held > 0) out.push_back(char(bits & 0xFF));
  return out;
}

std::vector<unsigned> gif_lzw_codes(unsigned min_code_size, const std::vector<unsigned>& pixels,
                                    FullTable full) {
  const unsigned clear = 1u << min_code_size;
  std::map<std::pair<unsigned, unsigned>, unsigned> table;  // (prefix, pixel) to code
  // The encoder's next entry runs one ahead of the decoder's: it is defined
  // as soon as its code is sent.
  unsigned next = clear + 2;
  std::vector<unsigned> codes{clear};
  if (pixels.empty()) {
    codes.push_back(clear + 1);
    return codes;
  }
  unsigned string = pixels[0];
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const auto known = table.find({string, pixels[i]});
    if (known != table.end()) {
      string = known->second;
      continue;
    }
    codes.push_back(string);
    if (next < TableSize) {
      table[{string, pixels[i]}] = next++;
    } else if (full == FullTable::Clear) {
      codes.push_back(clear);
      table.clear();
      next = clear + 2;
    }
    string = pixels[i];
  }
  codes.push_back(string);
  codes.push_back(clear + 1);
  return codes;
}

std::vector<unsigned> gif_noise_pixels(std::size_t count, unsigned colors) {
  std::vector<unsigned> pixels(count);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    pixels[i] = (state >> 16) % colors;
  }
  return pixels;
}

std::size_t gif_image_data_at(const Bytes& file, int nth) {
  const std::size_t screen = 13;
  if (file.size() < screen) {
    ADD_FAILURE() << "no screen descriptor";
    return file.size();
  }
  const unsigned packed = byte_at(file, 10);
  std::size_t at = screen + ((packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0u);
  int images = 0;
  while (at < file.size()) {
    const unsigned introducer = byte_at(file, at);
    if (introducer == 0x21) {
      at = after_sub_blocks(file, at + 2);
    } else if (introducer == 0x2C) {
      if (at + 10 > file.size()) break;
      const unsigned image_packed = byte_at(file, at + 9);
      at += 10 + ((image_packed & 0x80) ? 3u * (2u << (image_packed & 0x07)) : 0u);
      if (images++ == nth) return at;
      at = after_sub_blocks(file, at + 1);
    } else if (introducer == 0x3B) {
      break;
    } else {
      ++at;
    }
  }
  ADD_FAILURE() << "no image " << nth << " in a file of " << file.size();
  return file.size();
}
