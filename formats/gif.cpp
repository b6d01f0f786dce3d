// (formats/gif.cpp)
// The GIF87a and GIF89a checker: a walk over the block structure that
// measures the image, notes findings and finds where the image data ends.
#include "formats/gif.h"

#include <cstdint>
#include <cstring>

#include "formats/detect.h"

namespace {

const Int PlainTextLabel = 0x01;
const Int GraphicControlLabel = 0xF9;
const Int CommentLabel = 0xFE;

// The labels that GIF89a added (GIF89a, sections 23 to 26).
bool is_gif89a_label(Int label) {
  return label == PlainTextLabel || label == GraphicControlLabel || label == CommentLabel ||
         label == GifApplicationLabel;
}

// Reads the data sub-blocks of an extension, notes "GIFLITE" in any of
// them, and for the comment extension records where it ends.
void walk_extension(Stream* stream, FileRecord* record, char* data, ResultCode* result) {
  Int label = stream_getc(stream);
  if (is_gif89a_label(label) && record->format != ImageFormat::GIF89a) {
    *result = GifExtensionIn87a;
  }
  bool is_comment = record->format == ImageFormat::GIF89a && label == CommentLabel;
  if (is_comment) {
    record->flags |= FileFlag::Comment;
    record->comment_start = stream_tell(stream) - 2;  // the 0x21
  }
  while (read_sub_block(stream, data, result) != 0) {
    // The stored bytes are searched as a text: a zero byte ends the search,
    // and a word split across two sub-blocks is not seen.
    if (std::strstr(data, "GIFLITE") != nullptr) record->flags |= FileFlag::GifLite;
  }
  if (is_comment) record->comment_end = stream_tell(stream);
}

// Image Descriptor (GIF89a, section 20), its local colour table and its
// image data.
void walk_image(Stream* stream, FileRecord* record, const std::uint8_t* screen,
                ResultCode* result) {
  record->image_count = Int(record->image_count + 1);  // wraps in pixvet
  // A short descriptor is left to the sub-block reading, which meets the
  // end of the file; the missing bytes read as zero.
  std::uint8_t descriptor[GifDescriptorBytes] = {};
  stream_read(stream, descriptor, GifDescriptorBytes);
  std::int32_t left = le16_at(descriptor + 0);
  std::int32_t top = le16_at(descriptor + 2);
  std::int32_t width = le16_at(descriptor + 4);
  std::int32_t height = le16_at(descriptor + 6);
  Int packed = descriptor[8];

  if ((packed & 0x40) != 0) record->flags |= FileFlag::Interlaced;
  if (left + width > le16_at(screen + 6) || top + height > le16_at(screen + 8)) {
    *result = GifBadImageDescriptor;
  }
  // Reserved bits: 3-4 in GIF89a, and the sort flag (bit 5) too in GIF87a.
  Int reserved = (record->format == ImageFormat::GIF87a) ? 0x38 : 0x18;
  if ((packed & reserved) != 0) *result = GifBadImageDescriptor;
  if ((packed & 0x80) != 0) {
    record->flags |= FileFlag::LocalColorMap;
    if (skip_bytes(stream, 3 * (std::int32_t(1) << ((packed & 0x07) + 1))) != 0) {
      *result = PrematureEnd;
    }
  }
  stream_getc(stream);              // LZW minimum code size, not examined
  skip_sub_blocks(stream, result);  // the image data, never looked at
}

}  // namespace

bool detect_gif87a(const std::uint8_t* head, std::int32_t got, Stream*, const DetectSwitches&) {
  return bytes_are(head, got, 0, "GIF87a", 6);
}

bool detect_gif89a(const std::uint8_t* head, std::int32_t got, Stream*, const DetectSwitches&) {
  return bytes_are(head, got, 0, "GIF89a", 6);
}

ResultCode check_gif(Stream* stream, FileRecord* record, const CheckOptions& options) {
  ResultCode result = Passed;
  std::uint8_t screen[GifScreenBytes] = {};
  const std::int32_t got = read_head(stream, screen, GifScreenBytes);
  // Without the whole screen descriptor there is nothing to measure.
  if (got < GifScreenBytes) return PrematureEnd;

  Int packed = screen[10];
  record->width = Int(le16_at(screen + 6));  // 65535 is -1 in pixvet
  record->height = Int(le16_at(screen + 8));
  // From the size bits whether or not the global table is there.
  record->colors = std::int32_t(1) << ((packed & 0x07) + 1);
  if (options.info_only) return Passed;

  if (record->format == ImageFormat::GIF87a && (screen[12] != 0 || (packed & 0x08) != 0)) {
    result = Gif87aUsesGif89aFields;
  }
  if ((packed & 0x80) != 0) {
    if (skip_bytes(stream, 3 * record->colors) != 0) result = PrematureEnd;
  } else {
    record->flags |= FileFlag::NoGlobalColorMap;
  }
  // A new comment extension goes here, after the global colour table.
  record->insert_at = stream_tell(stream);

  std::int32_t junk = 0;
  while (result == Passed) {
    Int introducer = stream_getc(stream);
    if (introducer == StreamEof || introducer == GifTrailer) break;
    if (introducer == GifExtensionIntroducer) {
      walk_extension(stream, record, options.work_buffer, &result);
    } else if (introducer == GifImageSeparator) {
      walk_image(stream, record, screen, &result);
    } else {
      ++junk;  // a stray byte between blocks
    }
  }

  if (junk != 0) record->flags |= FileFlag::Junk;
  if (result == Passed) record->junk_bytes = junk_after_image(stream, record, options.trim);
  if (result != Passed) return result;

  // Of these the last that applies decides.
  if (below_minimum(&options.minimum, record)) result = BelowMinimum;
  if (record->image_count == 0) result = GifNoImage;
  if (!options.allow_giflite && (record->flags & FileFlag::GifLite) != 0) {
    result = GifLiteNotAllowed;
  }
  return result;
}
