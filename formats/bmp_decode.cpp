// (formats/bmp_decode.cpp)
// The verifier of a BMP's image data under DECODE_CHECK: the header values
// that no bitmap can have, the uncompressed pixel rows inside the file, and
// the RLE4 and RLE8 streams walked to their end-of-bitmap code.
#include <cstdint>

#include "formats/bmp.h"
#include "formats/detect.h"
#include "formats/sauce.h"
#include "formats/stream_cursor.h"

namespace {

// The file header and the 40 bytes of BITMAPINFOHEADER, which the 64-byte
// OS/2 2.x header and the V4 and V5 headers begin with.
const Int HeadBytes = BmpFileHeaderBytes + 40;
const Int PixelOffsetOffset = 10;
const Int HeaderSizeOffset = BmpFileHeaderBytes;
const Int WidthOffset = 18;
const Int HeightOffset = 22;
const Int CoreBitsOffset = 24;  // after the core header's 16-bit width, height, planes
const Int BitsOffset = 28;
const Int CompressionOffset = 30;
const Int ColorsUsedOffset = 46;

// biCompression (BMP documentation, BITMAPINFOHEADER; 6 is BI_ALPHABITFIELDS).
const std::uint32_t NoCompression = 0;
const std::uint32_t Rle8 = 1;
const std::uint32_t Rle4 = 2;
const std::uint32_t BitFields = 3;
const std::uint32_t AlphaBitFields = 6;

// The header fields the verifier judges, read again from the file: the
// record holds width and height in Int, which is 16 bits in pixvet.
struct BmpHeader {
  std::uint32_t header_size;
  std::uint32_t pixel_offset;
  std::int64_t width;
  std::int64_t height;  // negative: top-down
  std::uint32_t bits;
  std::uint32_t compression;
  std::uint32_t colors_used;
};

// Fills *header from the file's first bytes; false when they are not there.
bool read_header(Stream* stream, BmpHeader* header) {
  std::uint8_t head[HeadBytes] = {};
  const std::int32_t got = read_head(stream, head, HeadBytes);
  if (got < BmpFileHeaderBytes + 4) return false;
  header->pixel_offset = le32_at(head + PixelOffsetOffset);
  header->header_size = le32_at(head + HeaderSizeOffset);
  if (header->header_size == std::uint32_t(BmpCoreHeaderBytes)) {
    if (got < BmpFileHeaderBytes + BmpCoreHeaderBytes) return false;
    // The core header's width and height are unsigned 16-bit and it has no
    // compression or colours-used field (BMP documentation, BITMAPCOREHEADER).
    header->width = le16_at(head + WidthOffset);
    header->height = le16_at(head + WidthOffset + 2);
    header->bits = le16_at(head + CoreBitsOffset);
    header->compression = NoCompression;
    header->colors_used = 0;
    return true;
  }
  if (got < HeadBytes) return false;
  header->width = std::int32_t(le32_at(head + WidthOffset));
  header->height = std::int32_t(le32_at(head + HeightOffset));
  header->bits = le16_at(head + BitsOffset);
  header->compression = le32_at(head + CompressionOffset);
  header->colors_used = le32_at(head + ColorsUsedOffset);
  return true;
}

// Whether the compression suits the bit count: RLE8 codes 8-bit indices,
// RLE4 4-bit ones, and bit-field masks describe 16- or 32-bit pixels (BMP
// documentation, BITMAPINFOHEADER, biCompression).
bool compression_fits(std::uint32_t compression, std::uint32_t bits) {
  if (compression == Rle8) return bits == 8;
  if (compression == Rle4) return bits == 4;
  if (compression == BitFields || compression == AlphaBitFields) return bits == 16 || bits == 32;
  return compression == NoCompression;
}

// Whether the header describes a bitmap that can exist at all.
bool header_possible(const BmpHeader& header) {
  const std::uint32_t bits = header.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (header.width < 1 || header.height == 0) return false;
  // Compared unsigned: a colours-used field of 0x80000000 or more is no
  // smaller palette, whatever the walk's signed comparison made of it.
  if (std::uint64_t(header.colors_used) > (std::uint64_t(1) << bits)) return false;
  if (!compression_fits(header.compression, bits)) return false;
  // An RLE bitmap is bottom-up: a negative height is allowed only for
  // uncompressed and bit-field bitmaps (BMP documentation, BITMAPINFOHEADER,
  // biHeight).
  const bool rle = header.compression == Rle8 || header.compression == Rle4;
  if (rle && header.height < 0) return false;
  // The pixel data cannot begin inside the file header or the information
  // header.
  return header.pixel_offset >= std::uint32_t(BmpFileHeaderBytes) + header.header_size;
}

// Uncompressed rows are padded to 32 bits (BMP documentation, Bitmap
// Storage): all |height| of them must lie between the pixel offset and the
// image end. Dividing rather than multiplying keeps 2^31 rows of 2^33
// bytes in range.
ResultCode check_rows(const BmpHeader& header, std::int64_t available) {
  const std::int64_t stride = ((header.width * std::int64_t(header.bits) + 31) / 32) * 4;
  const std::int64_t rows = header.height < 0 ? -header.height : header.height;
  if (rows > available / stride) return ImageDataDamaged;
  return Passed;
}

// The RLE stream's bytes up to the image end; bytes after it are junk, not
// image data.
struct RleReader {
  StreamCursor cursor;
  std::int32_t left;
};

// The next byte of the stream, or StreamEof at the image end.
Int rle_byte(RleReader* reader) {
  if (reader->left <= 0) return StreamEof;
  --reader->left;
  return cursor_getc(&reader->cursor);
}

// Walks an RLE8 or RLE4 stream (BMP documentation, Bitmap Compression) to
// its end-of-bitmap code. A run may fill a row to its last pixel but not
// beyond; an end of line or a delta may move to just above the top row,
// where the last row's end of line lands, and no run is drawn there.
ResultCode walk_rle(RleReader* reader, const BmpHeader& header) {
  const std::int64_t width = header.width;
  const std::int64_t rows = header.height;  // bottom-up: positive
  std::int64_t x = 0;
  std::int64_t y = 0;
  for (;;) {
    const Int count = rle_byte(reader);
    const Int second = rle_byte(reader);
    if (count == StreamEof || second == StreamEof) return ImageDataDamaged;  // no end of bitmap
    if (count > 0) {
      // Encoded mode: count pixels of one index (RLE8) or of two
      // alternating indices (RLE4).
      if (y >= rows || x + count > width) return ImageDataDamaged;
      x += count;
      continue;
    }
    if (second == 0) {  // end of line
      x = 0;
      if (++y > rows) return ImageDataDamaged;
    } else if (second == 1) {  // end of bitmap
      return Passed;
    } else if (second == 2) {  // delta: right and up by two unsigned bytes
      const Int right = rle_byte(reader);
      const Int up = rle_byte(reader);
      if (right == StreamEof || up == StreamEof) return ImageDataDamaged;
      x += right;
      y += up;
      if (x > width || y > rows) return ImageDataDamaged;
    } else {
      // Absolute mode: second literal pixels, one byte each (RLE8) or two
      // to a byte (RLE4), the run padded to a 16-bit boundary.
      if (y >= rows || x + second > width) return ImageDataDamaged;
      x += second;
      Int data = (header.compression == Rle8) ? second : Int((second + 1) / 2);
      if (data % 2 != 0) ++data;
      for (Int i = 0; i < data; ++i) {
        if (rle_byte(reader) == StreamEof) return ImageDataDamaged;
      }
    }
  }
}

}  // namespace

// The walk accepted only the headers its options allow (V4, V5 and bit
// fields under BMP_MODERN); the rules here hold for every variant alike.
ResultCode decode_bmp(Stream* stream, FileRecord* record, const CheckOptions& /*options*/) {
  BmpHeader header = {};
  if (!read_header(stream, &header)) return PrematureEnd;
  if (!header_possible(header)) return ImpossibleHeader;

  const std::int64_t image_end = end_before_sauce_tail(record);
  if (std::int64_t(header.pixel_offset) >= image_end) return ImageDataDamaged;
  const std::int64_t available = image_end - header.pixel_offset;
  if (header.compression != Rle8 && header.compression != Rle4) {
    return check_rows(header, available);
  }

  if (stream_seek(stream, std::int32_t(header.pixel_offset), SeekStart) != 0) return PrematureEnd;
  RleReader reader = {take_cursor(stream), std::int32_t(available)};
  const ResultCode result = walk_rle(&reader, header);
  release_cursor(&reader.cursor);
  return result;
}
