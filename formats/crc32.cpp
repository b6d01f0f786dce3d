// (formats/crc32.cpp)
// The chunk CRC through the system's compression library (zlib), which
// the PNG verifier also inflates with.
#include "formats/crc32.h"

#include <zlib.h>

std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::int32_t count) {
  if (count <= 0) return crc;
  return std::uint32_t(crc32(uLong(crc), bytes, uInt(count)));
}
