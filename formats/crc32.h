// (formats/crc32.h)
// The CRC-32 that guards each PNG chunk (PNG, second edition, section 5.5).
#ifndef PIXVET_FORMATS_CRC32_H_
#define PIXVET_FORMATS_CRC32_H_

#include <cstdint>

// The CRC of crc's bytes followed by count more; start from 0.
std::uint32_t crc32_update(std::uint32_t crc, const std::uint8_t* bytes, std::int32_t count);

#endif  // PIXVET_FORMATS_CRC32_H_
