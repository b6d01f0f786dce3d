// (tests/support/damage.cpp)
// Named damage to a sound file, and the walks that find where to do it.
#include "tests/support/damage.h"

#include <gtest/gtest.h>

#include "tests/support/image_builders.h"

namespace {

const std::size_t ChunkHeadSize = 8;  // a PNG chunk's length and type

bool inside(const Bytes& file, std::size_t at, std::size_t width) {
  if (at <= file.size() && width <= file.size() - at) return true;
  ADD_FAILURE() << "no field of " << width << " bytes at " << at << " in a file of " << file.size();
  return false;
}

unsigned byte_at(const Bytes& file, std::size_t at) { return std::uint8_t(file.data[at]); }

std::uint32_t be32_at(const Bytes& file, std::size_t at) {
  return std::uint32_t(byte_at(file, at)) << 24 | std::uint32_t(byte_at(file, at + 1)) << 16 |
         std::uint32_t(byte_at(file, at + 2)) << 8 | std::uint32_t(byte_at(file, at + 3));
}

// Writes count bytes of value at at, the most significant first when
// big_endian.
Bytes set_field(Bytes file, std::size_t at, std::uint32_t value, std::size_t count,
                bool big_endian) {
  if (!inside(file, at, count)) return file;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t shift = 8 * (big_endian ? count - 1 - i : i);
    file.data[at + i] = char((value >> shift) & 0xFF);
  }
  return file;
}

Bytes set_be16(Bytes file, std::size_t at, unsigned value) {
  return set_field(file, at, value, 2, true);
}

Bytes set_be32(Bytes file, std::size_t at, std::uint32_t value) {
  return set_field(file, at, value, 4, true);
}

}  // namespace

// ---------------------------------------------------------------- any file

Bytes set_byte(Bytes file, std::size_t at, unsigned value) {
  return set_field(file, at, value, 1, false);
}

Bytes or_byte(Bytes file, std::size_t at, unsigned bits) {
  if (!inside(file, at, 1)) return file;
  return set_byte(file, at, byte_at(file, at) | bits);
}

Bytes cut_at(const Bytes& file, std::size_t length) {
  if (length > file.size()) ADD_FAILURE() << "cut at " << length << " of " << file.size();
  return file.prefix(length);
}

Bytes cut_last(const Bytes& file, std::size_t count) {
  if (count > file.size()) {
    ADD_FAILURE() << "cut " << count << " bytes of " << file.size();
    return Bytes();
  }
  return file.prefix(file.size() - count);
}

// ---------------------------------------------------------------- JPEG

std::size_t jpeg_segment_at(const Bytes& file, unsigned marker, int nth) {
  int seen = 0;
  std::size_t at = 2;  // past SOI
  while (at + 1 < file.size()) {
    if (byte_at(file, at) != 0xFF) {  // rubbish between segments
      ++at;
      continue;
    }
    while (at + 1 < file.size() && byte_at(file, at + 1) == 0xFF) ++at;  // fill bytes
    if (at + 1 >= file.size()) break;
    const unsigned code = byte_at(file, at + 1);
    if (code == marker && seen++ == nth) return at;
    // SOI, EOI, the restart markers and TEM stand alone (T.81 B.1.1.3).
    if (code == 0x01 || code == 0xD8 || code == 0xD9 || (code >= 0xD0 && code <= 0xD7)) {
      at += 2;
      continue;
    }
    if (at + 3 >= file.size()) break;
    at += 2 + (byte_at(file, at + 2) << 8 | byte_at(file, at + 3));
    if (code != 0xDA) continue;
    // Scan data: 0xFF 0x00 is a stuffed byte, a restart marker stays inside.
    while (at + 1 < file.size()) {
      const unsigned next = byte_at(file, at + 1);
      if (byte_at(file, at) == 0xFF && next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) break;
      ++at;
    }
  }
  ADD_FAILURE() << "no segment " << marker << " (" << nth << ") in the file";
  return file.size();
}

Bytes grow_segment_length(Bytes file, std::size_t segment_at, int by) {
  if (!inside(file, segment_at + 2, 2)) return file;
  const unsigned length = byte_at(file, segment_at + 2) << 8 | byte_at(file, segment_at + 3);
  return set_be16(file, segment_at + 2, unsigned(int(length) + by));
}

// ---------------------------------------------------------------- PNG

std::size_t png_chunk_at(const Bytes& file, const std::string& type, int nth) {
  int seen = 0;
  std::size_t at = 8;  // past the signature
  while (at + ChunkHeadSize <= file.size()) {
    if (file.data.compare(at + 4, 4, type) == 0 && seen++ == nth) return at;
    at += ChunkHeadSize + std::size_t(be32_at(file, at)) + 4;  // and the CRC
  }
  ADD_FAILURE() << "no chunk " << type << " (" << nth << ") in the file";
  return file.size();
}

std::size_t png_crc_at(const Bytes& file, std::size_t chunk_at) {
  if (!inside(file, chunk_at, 4)) return file.size();
  return chunk_at + ChunkHeadSize + std::size_t(be32_at(file, chunk_at));
}

Bytes flip_crc(Bytes file, std::size_t chunk_at, std::uint32_t mask) {
  const std::size_t crc_at = png_crc_at(file, chunk_at);
  if (!inside(file, crc_at, 4)) return file;
  return set_be32(file, crc_at, be32_at(file, crc_at) ^ mask);
}

Bytes set_chunk_byte(Bytes file, std::size_t chunk_at, std::size_t offset, unsigned value) {
  const std::size_t crc_at = png_crc_at(file, chunk_at);
  if (!inside(file, crc_at, 4) || chunk_at + ChunkHeadSize + offset >= crc_at) {
    ADD_FAILURE() << "no data byte " << offset << " in the chunk at " << chunk_at;
    return file;
  }
  file = set_byte(file, chunk_at + ChunkHeadSize + offset, value);
  const std::string type_and_data = file.data.substr(chunk_at + 4, crc_at - chunk_at - 4);
  return set_be32(file, crc_at, png_crc(type_and_data));
}

Bytes grow_chunk_length(Bytes file, std::size_t chunk_at, int by) {
  if (!inside(file, chunk_at, 4)) return file;
  return set_be32(file, chunk_at, be32_at(file, chunk_at) + std::uint32_t(by));
}
