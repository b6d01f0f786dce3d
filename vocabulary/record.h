// (vocabulary/record.h)
// The record of one checked file and the small vocabularies that travel with
// it: formats, findings and per-file result codes.
#ifndef PIXVET_VOCABULARY_RECORD_H_
#define PIXVET_VOCABULARY_RECORD_H_

#include <cstdint>

#include "platform/target.h"
#include "vocabulary/sauce.h"

enum class ImageFormat : Int {
  Unknown = 0,
  GIF87a = 1,
  GIF89a = 2,
  JPEG = 3,
  BMP = 4,
  PNG = 5,   // detected only under PNG_CHECK
  WebP = 6,  // detected only under WEBP_CHECK
};
const Int ImageFormatCount = 7;

// Findings of the checkers and of the description update, as bits of
// FileRecord::flags.
namespace FileFlag {
enum : std::uint16_t {
  Comment = 0x0001,  // a comment extension (GIF89a), COM segment with text, PNG "Comment" chunk
  Junk = 0x0002,     // stray bytes between blocks or segments
  NoDescription = 0x0004,     // the description file has no entry for the file
  GifLite = 0x0010,           // "GIFLITE" in an extension block
  NoGlobalColorMap = 0x0020,  // the GIF has no global colour table
  LocalColorMap = 0x0040,     // an image carries a local colour table
  Interlaced = 0x0080,        // an image is interlaced
  MetadataRemoved = 0x0200,   // metadata blocks (Exif, XMP, ...) were taken out of the file
  JfifExtensions = 0x1000,    // a JFXX segment after the JFIF header
  Sauce = 0x2000,             // a SAUCE record ends the file (SAUCE Y)
  SauceSizeDiffers = 0x4000,  // a bitmap's SAUCE record gives another width or height
  NotVerified = 0x8000,       // DECODE_CHECK: the image too large to verify in its memory
};
}  // namespace FileFlag

// What the comment steps did to a file, as bits of FileRecord::comment_steps.
// A replaced comment is stripped and inserted.
namespace CommentStep {
enum : std::uint8_t {
  Extracted = 0x01,  // copied into the comment log
  Stripped = 0x02,   // the file's own comment block taken out
  Inserted = 0x04,   // a block made from the template written in
};
}  // namespace CommentStep

// 0 passed; every failure negative. The report prints it as a positive number.
enum ResultCode : Int {
  Passed = 0,
  UnknownFormat = -1,            // not recognised, and FAIL_UNKNOWN is on
  BelowMinimum = -2,             // width, height or colours below the minimum
  PrematureEnd = -3,             // the file ends inside a structure (BMP: size field wrong)
  Gif87aUsesGif89aFields = -10,  // sort flag or pixel aspect in a GIF87a screen
  GifBadImageDescriptor = -11,   // image outside the screen, or reserved bits set
  GifNoImage = -12,              // the file holds no image descriptor
  GifExtensionIn87a = -13,       // a GIF89a extension in a GIF87a file
  GifLiteNotAllowed = -14,       // GIFLITE found and ALLOW_GIFLITE is off
  JpegSecondSoi = -20,
  JpegSecondJfif = -21,
  JpegJfxxBeforeJfif = -22,
  JpegSecondFrame = -23,
  JpegBadFrameLength = -24,  // length not 8 + 3 x components
  JpegBadHuffmanTable = -25,
  JpegBadLength = -26,     // length below 2, or a stray restart marker
  JpegScanTooEarly = -27,  // scan before the frame header or the JFIF header
  JpegEoiBeforeScan = -28,
  JpegBadQuantTable = -29,
  JpegBadRestartInterval = -30,
  JpegUnknownMarker = -31,
  BmpBadHeaderSize = -40,  // not 12, 40 or 64
  BmpBadPlanes = -41,
  BmpBadCompression = -42,
  BmpTooManyColors = -43,
  // PNG: the walk stops at the first fault met in the file, so of several
  // the earliest chunk's decides.
  PngBadHeader = -50,        // IHDR missing, not first, not 13 bytes, or a field out of range
  PngBadCrc = -51,           // a chunk's CRC-32 does not match its type and data
  PngChunkOrder = -52,       // PLTE, IDAT, a known ancillary chunk or IHDR out of place or repeated
  PngUnknownCritical = -53,  // a critical chunk the standard does not define
  PngNoImageData = -54,      // IEND before any IDAT
  PngBadChunk = -55,  // a length above 2^31-1 or not what the chunk needs; a type not four letters
  // DECODE_CHECK: a file that passed its walk, judged by its image data.
  ImageDataDamaged = -56,  // the image data does not decode to the image its headers describe
  ImpossibleHeader = -57,  // a header value that no image can have (a width of 0, 30000 bits)
  // WebP: as for PNG, the earliest fault in the file decides.
  WebpBadChunk = -58,           // a chunk runs past the RIFF size, or is shorter than it must be
  WebpChunkOrder = -59,         // a chunk out of order or repeated; the image or a frame missing
  WebpBadExtendedHeader = -60,  // VP8X flags that disagree with the chunks, a canvas too large
  WebpBadImageHeader = -61,     // a VP8, VP8L or ALPH header value out of range
  WebpOutsideCanvas = -62,      // a frame outside the canvas, an image not the size of its frame
};

// Which header a JPEG scan needs (JPEG_HEADER); in a checked record, which
// one let it through when no JFIF header was met.
enum JpegHeader : Int {
  JfifHeader = 0,  // the JFIF APP0 header
  ExifHeader = 1,  // the JFIF header or an Exif APP1 segment
  AnyHeader = 2,   // the frame header alone
};

// What is done with a failed file (DISPOSITION), and what was done.
enum Disposition : Int {
  KeepFailed = 0,
  RenameFailed = 1,  // to the extension BAD
  DeleteFailed = 2,
};

const Int ColorsTextSize = 6;
const Int VariantTextSize = 16;
const Int BadNameSize = RecordNameMax + 5;  // a name with ".BAD" put on, and its zero

struct FileRecord {
  char name[RecordNameMax + 1];  // as found, upper-cased, no directory
  ImageFormat format;
  ResultCode result;
  std::uint16_t flags;  // FileFlag bits
  Int width;
  Int height;
  std::int32_t colors;
  char colors_text[ColorsTextSize];
  Int image_count;
  std::int32_t original_size;  // as the directory search gave it
  std::int32_t new_size;       // after the junk cut, and again after a comment rewrite
  std::uint16_t stamp_date;    // packed; read only under -R
  std::uint16_t stamp_time;
  std::int32_t junk_bytes;  // bytes after the image end, to be cut
  Int variant;  // JPEG: JFIF version; BMP: header variant; PNG: colour type; WebP: WebpVariant
  std::int32_t comment_start;
  std::int32_t comment_end;
  std::int32_t insert_at;      // where a new comment block goes, as the walk found it
  Int disposed;                // what was done with a failed file: a Disposition
  std::uint8_t comment_steps;  // CommentStep bits
  bool description_updated;    // an entry of the file in the description file was rewritten
  char bad_name[BadNameSize];  // renamed: the name it has now, as on disk; else ""
  // JPEG, under JPEG_HEADER EXIF or ANY without a JFIF header: ExifHeader
  // when an Exif segment was met, else AnyHeader; JfifHeader otherwise.
  Int jpeg_header;
  std::int32_t image_end;  // where the walk of a passed image ended
  SauceRecord sauce;       // under SAUCE Y
};

// What kind of WebP file a record holds.
enum WebpVariant : Int {
  WebpLossy = 0,     // one VP8 chunk
  WebpLossless = 1,  // one VP8L chunk
  WebpExtended = 2,  // a VP8X chunk first
};

// "Unknown", "GIF87a", "GIF89a", "JPEG", "BMP", "PNG", "WebP"; "Unknown"
// outside the table.
const char* format_text(ImageFormat format);
// What a result code means, in a few words ("premature end of file");
// "unknown result" outside the table.
const char* result_text(ResultCode code);
// "OS/2 1.x", "Windows", "OS/2 2.x", "Windows V4", "Windows V5"; "" outside
// the table.
const char* bmp_variant_text(Int variant);
// Writes the text of the record's variant into buffer: the JFIF version of
// a JPEG ("1.1"; "Exif" or "-" when it has no JFIF header), the header
// variant of a BMP ("Windows"), the kind of a WebP ("lossless"); "" otherwise.
void variant_text(const FileRecord* record, char* buffer, Int size);
// Writes the short colour text (256, 64K, 16M) of colors into buffer.
void make_colors_text(std::int32_t colors, char* buffer, Int size);

#endif  // PIXVET_VOCABULARY_RECORD_H_
