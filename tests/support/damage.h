// (tests/support/damage.h)
// Named damage to a sound file, and the places it is done: each helper
// returns a copy of the file with one named field broken, so that a test
// reads "the CRC of IDAT flipped" rather than an offset and a bit.
#ifndef PIXVET_TESTS_SUPPORT_DAMAGE_H_
#define PIXVET_TESTS_SUPPORT_DAMAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/bytes.h"

// ---------------------------------------------------------------- any file

// The byte at `at` set to value, or its bits ORed with bits. A place outside
// the file fails the test and leaves the file as it was.
Bytes set_byte(Bytes file, std::size_t at, unsigned value);
Bytes or_byte(Bytes file, std::size_t at, unsigned bits);
// The first length bytes of the file: a transfer that stopped at length.
Bytes cut_at(const Bytes& file, std::size_t length);
// The file without its last count bytes.
Bytes cut_last(const Bytes& file, std::size_t count);

// ---------------------------------------------------------------- GIF

// Header and logical screen descriptor (GIF89a, sections 17 and 18); the
// offsets of its fields are GifWidthOffset, GifPackedOffset and
// GifAspectOffset (image_builders.h).
const std::size_t GifScreenSize = 13;
const unsigned GifSortFlag = 0x08;  // in the screen's packed byte; GIF89a only

// ---------------------------------------------------------------- JPEG

// Where the segment of marker starts (its 0xFF), the nth of them counted
// from 0, found by walking the segment lengths from SOI; over a scan's
// data to the marker that ends it. Not found: fails the test and gives the
// file's size.
std::size_t jpeg_segment_at(const Bytes& file, unsigned marker, int nth = 0);
// The 16-bit length of the segment at segment_at made by bytes longer
// (shorter for a negative by), its bytes left as they are.
Bytes grow_segment_length(Bytes file, std::size_t segment_at, int by);

// ---------------------------------------------------------------- BMP

// The file header (14 bytes), then the information header, whose first
// field is its own size (Windows BMP, BITMAPINFOHEADER).
const std::size_t BmpFileHeaderSize = 14;
const std::size_t BmpHeaderSizeOffset = 14;
// In a header of 40 bytes or more.
const std::size_t BmpCompressionOffset = 30;

// ---------------------------------------------------------------- PNG

// Where the chunk of type starts (its length field), the nth of them
// counted from 0, found by walking the lengths from the signature. Not
// found: fails the test and gives the file's size.
std::size_t png_chunk_at(const Bytes& file, const std::string& type, int nth = 0);
// Where the CRC of the chunk at chunk_at is, after its data.
std::size_t png_crc_at(const Bytes& file, std::size_t chunk_at);
// The CRC of the chunk at chunk_at XORed with mask: a wrong one.
Bytes flip_crc(Bytes file, std::size_t chunk_at, std::uint32_t mask = 1);
// Byte offset of the data of the chunk at chunk_at set to value and the CRC
// made right again: a chunk sound in everything but that field.
Bytes set_chunk_byte(Bytes file, std::size_t chunk_at, std::size_t offset, unsigned value);
// The 32-bit length of the chunk at chunk_at made by bytes longer (shorter
// for a negative by), its data and CRC left as they are.
Bytes grow_chunk_length(Bytes file, std::size_t chunk_at, int by);

// Fields of the 13 data bytes of IHDR (PNG, section 11.2.2).
const std::size_t IhdrCompressionOffset = 10;
const std::size_t IhdrFilterOffset = 11;

#endif  // PIXVET_TESTS_SUPPORT_DAMAGE_H_
