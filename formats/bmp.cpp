// (formats/bmp.cpp)
// The BMP checker: the file header and the fields of the information header
// that tell the variant, the size and the colours.
#include "formats/bmp.h"

#include <cstdint>

#include "formats/detect.h"
#include "formats/sauce.h"

namespace {

const Int FileHeaderBytes = BmpFileHeaderBytes + 4;  // and the header-size field
const Int OldHeaderSize = BmpCoreHeaderBytes;
const Int WindowsHeaderSize = 40;
const Int NewHeaderSize = 64;  // the 64-byte OS/2 2.x header
const Int V4HeaderSize = 108;  // BITMAPV4HEADER
const Int V5HeaderSize = 124;  // BITMAPV5HEADER
const Int FileSizeOffset = 2;
const Int HeaderSizeOffset = BmpFileHeaderBytes;

// Whether the header-size field holds one of the information header sizes
// (12, 40, 64, 108, 124).
bool is_header_size(std::uint32_t size) {
  return size == std::uint32_t(OldHeaderSize) || size == std::uint32_t(WindowsHeaderSize) ||
         size == std::uint32_t(NewHeaderSize) || size == std::uint32_t(V4HeaderSize) ||
         size == std::uint32_t(V5HeaderSize);
}

// Little-endian fields of the information header. A field the file does not
// have reads as zero and marks the header as cut short.
struct HeaderReader {
  Stream* stream;
  bool ended;
};

std::uint32_t read_le(HeaderReader* reader, Int bytes) {
  std::uint8_t raw[4] = {};
  if (stream_read(reader->stream, raw, bytes) != bytes) reader->ended = true;
  return le32_at(raw);
}

// The colour count of bits per pixel. Under BMP_MODERN 32 bits are 24 bits
// of colour and 8 of alpha or padding: 16M colours.
std::int32_t pixel_colors(std::int32_t bits, const CheckOptions& options) {
  if (options.bmp_modern && bits == 32) return colors_for_bits(24);
  return colors_for_bits(bits);
}

}  // namespace

bool detect_bmp(const std::uint8_t* head, std::int32_t got, Stream* stream,
                const DetectSwitches& switches) {
  if (!bytes_are(head, got, 0, "BM", 2)) return false;
  // Byte 5 is the top byte of the file-size field: a file that declares
  // 16 MB or more is not taken for a BMP, unless BMP_MODERN tells it from
  // text that begins "BM" by its header-size field.
  if (got > 5 && head[5] == 0) return true;
  if (!switches.modern_bmp) return false;
  std::uint8_t field[4] = {};
  if (stream_seek(stream, HeaderSizeOffset, SeekStart) != 0 || stream_read(stream, field, 4) != 4) {
    return false;
  }
  return is_header_size(le32_at(field));
}

ResultCode check_bmp(Stream* stream, FileRecord* record, const CheckOptions& options) {
  ResultCode result = Passed;
  std::uint8_t head[FileHeaderBytes] = {};
  const std::int32_t got = read_head(stream, head, FileHeaderBytes);
  // Without its header-size field the file has no variant to judge by.
  if (got < FileHeaderBytes) return PrematureEnd;
  std::int32_t file_size = std::int32_t(le32_at(head + FileSizeOffset));
  std::uint32_t header_size = le32_at(head + HeaderSizeOffset);

  // The V4 and V5 headers extend the 40-byte one; read alike, under
  // BMP_MODERN only.
  bool windows_later = options.bmp_modern && (header_size == std::uint32_t(V4HeaderSize) ||
                                              header_size == std::uint32_t(V5HeaderSize));
  HeaderReader reader = {stream, false};
  std::int32_t header_read = 0;  // of the information header, its size field included
  if (header_size == std::uint32_t(OldHeaderSize)) {
    record->variant = 0;
    record->width = Int(read_le(&reader, 2));  // 65535 is -1 in pixvet
    record->height = Int(read_le(&reader, 2));
    if (std::int16_t(read_le(&reader, 2)) != 1) result = BmpBadPlanes;
    record->colors = pixel_colors(std::int32_t(read_le(&reader, 2)), options);
    header_read = 12;  // all of it
  } else if (header_size == std::uint32_t(WindowsHeaderSize) ||
             header_size == std::uint32_t(NewHeaderSize) || windows_later) {
    record->variant = (header_size == std::uint32_t(WindowsHeaderSize)) ? 1
                      : (header_size == std::uint32_t(NewHeaderSize))   ? 2
                      : (header_size == std::uint32_t(V4HeaderSize))    ? 3
                                                                        : 4;
    // pixvet keeps the low 16 bits of the 32-bit width and height.
    record->width = Int(std::int32_t(read_le(&reader, 4)));
    record->height = Int(std::int32_t(read_le(&reader, 4)));  // negative: top-down
    if (std::int16_t(read_le(&reader, 2)) != 1) result = BmpBadPlanes;
    record->colors = pixel_colors(std::int32_t(read_le(&reader, 2)), options);
    std::int32_t compression = std::int32_t(read_le(&reader, 4));
    // 0 none, 1 RLE8, 2 RLE4; 3 (bit fields) and 6 (bit fields with alpha)
    // only under BMP_MODERN; the rest are refused.
    bool bit_fields = options.bmp_modern && (compression == 3 || compression == 6);
    if ((compression < 0 || compression > 2) && !bit_fields) result = BmpBadCompression;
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
  // Only the Windows headers are held to their file-size field, which may
  // also end where a SAUCE tail begins (read before the walk under SAUCE).
  bool windows = record->variant == 1 || record->variant == 3 || record->variant == 4;
  if (result == Passed && windows && file_size != record->original_size &&
      !ends_at_sauce_tail(&record->sauce, file_size)) {
    result = PrematureEnd;
  }
  // The image ends where its size field says; a field past the file's end
  // or below its headers says nothing.
  bool size_inside = file_size >= FileHeaderBytes && file_size <= record->original_size;
  record->image_end = size_inside ? file_size : record->original_size;
  if (result != Passed) return result;
  if (below_minimum(&options.minimum, record)) return BelowMinimum;
  return Passed;
}

Int rewrite_bmp(const RewriteJob& job, Stream* graphic, Stream* work) {
  if (stream_seek(graphic, 0, SeekStart) != 0) return -1;
  return copy_span(graphic, work, WholeFile, job.buffer);
}
