// (formats/bmp.cpp)
// The BMP checker: the file header and the fields of the information header
// that tell the variant, the size and the colours.
#include "formats/bmp.h"

#include <cstdint>

#include "formats/detect.h"

namespace {

const Int FileHeaderBytes = 18;  // the file header and the header-size field
const Int OldHeaderSize = 12;    // BITMAPCOREHEADER
const Int WindowsHeaderSize = 40;
const Int NewHeaderSize = 64;  // the 64-byte OS/2 2.x header
const Int HeaderSizeOffset = 14;

// Little-endian fields of the information header. A field the file does not
// have reads as zero and marks the header as cut short.
struct HeaderReader {
  Stream* stream;
  bool ended;
};

std::uint32_t read_le(HeaderReader* reader, Int bytes) {
  std::uint8_t raw[4] = {};
  if (stream_read(reader->stream, raw, bytes) != bytes) reader->ended = true;
  return std::uint32_t(raw[0]) | (std::uint32_t(raw[1]) << 8) | (std::uint32_t(raw[2]) << 16) |
         (std::uint32_t(raw[3]) << 24);
}

}  // namespace

ResultCode check_bmp(Stream* stream, FileRecord* record, const CheckOptions& options) {
  ResultCode result = Passed;
  std::uint8_t head[FileHeaderBytes] = {};
  std::int32_t got = 0;
  if (stream_seek(stream, 0, SeekStart) == 0) {
    got = stream_read(stream, head, FileHeaderBytes);
  }
  // Without its header-size field the file has no variant to judge by.
  if (got < FileHeaderBytes) return PrematureEnd;
  std::int32_t file_size =
      std::int32_t(head[2] | (head[3] << 8) | (head[4] << 16) | (std::uint32_t(head[5]) << 24));
  std::uint32_t header_size = std::uint32_t(head[HeaderSizeOffset]) |
                              (std::uint32_t(head[15]) << 8) | (std::uint32_t(head[16]) << 16) |
                              (std::uint32_t(head[17]) << 24);

  HeaderReader reader = {stream, false};
  std::int32_t header_read = 0;  // of the information header, its size field included
  if (header_size == std::uint32_t(OldHeaderSize)) {
    record->variant = 0;
    record->width = Int(read_le(&reader, 2));  // 65535 is -1 in pixvet
    record->height = Int(read_le(&reader, 2));
    if (std::int16_t(read_le(&reader, 2)) != 1) result = BmpBadPlanes;
    record->colors = colors_for_bits(std::int32_t(read_le(&reader, 2)));
    header_read = 12;  // all of it
  } else if (header_size == std::uint32_t(WindowsHeaderSize) ||
             header_size == std::uint32_t(NewHeaderSize)) {
    record->variant = (header_size == std::uint32_t(WindowsHeaderSize)) ? 1 : 2;
    // pixvet keeps the low 16 bits of the 32-bit width and height.
    record->width = Int(std::int32_t(read_le(&reader, 4)));
    record->height = Int(std::int32_t(read_le(&reader, 4)));  // negative: top-down
    if (std::int16_t(read_le(&reader, 2)) != 1) result = BmpBadPlanes;
    record->colors = colors_for_bits(std::int32_t(read_le(&reader, 2)));
    std::int32_t compression = std::int32_t(read_le(&reader, 4));
    // 0 none, 1 RLE8, 2 RLE4; 3 (bit fields) and beyond are refused.
    if (compression < 0 || compression > 2) result = BmpBadCompression;
    // Image size and the two resolutions.
    if (skip_bytes(stream, 12) != 0) result = PrematureEnd;
    if (std::int32_t(read_le(&reader, 4)) > record->colors) result = BmpTooManyColors;
    header_read = 36;  // the size field and 32 bytes of fields
  } else {
    return BmpBadHeaderSize;
  }
  // The rest of the information header is not examined, but a file that
  // ends inside it is cut short all the same.
  if (skip_bytes(stream, std::int32_t(header_size) - header_read) != 0) {
    reader.ended = true;
  }
  if (reader.ended) result = PrematureEnd;

  if (options.info_only) return result;
  // Only the Windows header is held to its file-size field.
  if (result == Passed && record->variant == 1 && file_size != record->original_size) {
    result = PrematureEnd;
  }
  if (result != Passed) return result;
  if (below_minimum(&options.minimum, record)) return BelowMinimum;
  return Passed;
}
