// (formats/detect.h)
// Recognising a file by its first bytes, and the byte-level helpers the
// checkers and the comment steps share.
#ifndef PIXVET_FORMATS_DETECT_H_
#define PIXVET_FORMATS_DETECT_H_

#include <cstdint>

#include "config/settings.h"
#include "platform/platform.h"
#include "vocabulary/record.h"

// What a checker applies besides the file: each run's switches and the
// settings of the checked file's format.
struct CheckOptions {
  bool info_only;         // measure only, judge nothing (-I)
  bool trim;              // bytes after the image end are junk to cut (TRIM_EOF)
  MinResolution minimum;  // the format's minimum resolution
  bool allow_giflite;     // GIFLITE compression passes (GIF only)
  char* work_buffer;      // DiskBufferSize bytes of scratch (GIF sub-blocks)
  Int jpeg_header;        // JpegHeader: what a scan needs before it (JPEG only)
  bool bmp_modern;        // V4/V5 headers, bit fields, 32 bits as 16M (BMP only)
  bool decode;            // DECODE_CHECK: a file that passed its walk has its image data verified
  bool sauce;             // SAUCE: a SAUCE tail after the image is kept and read
};

// The switches that widen recognition.
struct DetectSwitches {
  bool png_check;   // PNG_CHECK: PNG files are recognised
  bool modern_bmp;  // BMP_MODERN: a "BM" file with a known header size is a BMP
  bool webp_check;  // WEBP_CHECK: WebP files are recognised
};

// Reads the first bytes from offset 0 and names the format by the first
// row of the format table that takes them; a PNG only when png_check
// (PNG_CHECK) is on, a WebP only when webp_check (WEBP_CHECK) is on, else
// it stays Unknown. With modern_bmp (BMP_MODERN) a
// "BM" file whose header-size field holds a known size is a BMP whatever
// its size says.
ImageFormat detect_format(Stream* stream, const DetectSwitches& switches);
inline ImageFormat detect_format(Stream* stream, bool png_check = false, bool modern_bmp = false,
                                 bool webp_check = false) {
  return detect_format(stream, DetectSwitches{png_check, modern_bmp, webp_check});
}

// Reads up to count bytes from offset 0 into head; the number read (0 when
// the seek failed).
std::int32_t read_head(Stream* stream, std::uint8_t* head, Int count);

// Whether the length bytes at offset at of head (got bytes long) are those
// of text. A byte the file does not have matches nothing, so a short file
// is judged on what it has.
bool bytes_are(const std::uint8_t* head, std::int32_t got, Int at, const char* text, Int length);

// Little-endian fields.
inline std::uint16_t le16_at(const std::uint8_t* bytes) {
  return std::uint16_t(bytes[0] | (bytes[1] << 8));
}
inline std::uint32_t le32_at(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
         (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
}

// Reads one data sub-block into buffer (at least 256 bytes) and
// zero-terminates it; returns the number of data bytes, 0 for the
// terminator. The end of the file sets *result to PrematureEnd.
Int read_sub_block(Stream* stream, char* buffer, ResultCode* result);

// Reads and discards count bytes; 0, or -1 when the end of the file came
// first. A negative count reads to the end and gives -1.
Int skip_bytes(Stream* stream, std::int32_t count);

// Reads and discards data sub-blocks up to and including the terminator, as
// read_sub_block would read them one after the other; the end of the file
// sets *result to PrematureEnd.
void skip_sub_blocks(Stream* stream, ResultCode* result);

// 1 shifted left by bits, as a colour count: for 32 bits or more pixvet2
// shifts by bits modulo 32 and pixvet gives 0 (1 << 31 is negative).
std::int32_t colors_for_bits(std::int32_t bits);

// The bytes after the image end, which the walk has just reached, as junk
// to cut when trimming is on; never negative, so a file that grew since the
// directory search is not lengthened by the cut. Notes the image's end in
// image_end.
std::int32_t junk_after_image(Stream* stream, FileRecord* record, bool trim);

// Whether a non-zero minimum width, height or colour count exceeds what the
// record measured.
bool below_minimum(const MinResolution* minimum, const FileRecord* record);

#endif  // PIXVET_FORMATS_DETECT_H_
