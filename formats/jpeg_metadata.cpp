// (formats/jpeg_metadata.cpp)
// Copying a JPEG without its Exif and XMP segments, or without every
// application segment a decoder can do without: a walk marker by marker
// that passes every other byte through unchanged.
#include <cstdint>
#include <cstring>

#include "formats/jpeg.h"
#include "formats/jpeg_markers.h"
#include "formats/stream_cursor.h"
#include "vocabulary/codes.h"

using namespace jpeg;

namespace {

const Int IdentifierMax = XmpExtensionIdentifierBytes;

// A marker as it stood: its 0xFF, the fill bytes after it, its code.
void put_marker(BlockCopy* copy, std::int32_t fills, Int marker) {
  for (std::int32_t i = 0; i <= fills; ++i) copy_out_byte(copy, MarkerPrefix);
  copy_out_byte(copy, marker);
}

// Copies the scan data, as the checker passes over it, up to the marker that
// ends it, which the walk then reads again; false when the file ended in it.
bool copy_scan(BlockCopy* copy) {
  StreamCursor cursor = take_cursor(copy->source);
  Int previous = 0;
  for (;;) {
    std::int32_t buffered = cursor_buffered(&cursor);
    if (previous != MarkerPrefix && buffered > 0) {
      const void* prefix = std::memchr(cursor.next, MarkerPrefix, std::size_t(buffered));
      const std::uint8_t* stop =
          (prefix != nullptr) ? static_cast<const std::uint8_t*>(prefix) : cursor.end;
      copy_out(copy, cursor.next, std::int32_t(stop - cursor.next));
      cursor.next = stop;
      if (prefix == nullptr) continue;
    }
    Int byte = cursor_getc(&cursor);
    if (byte == StreamEof) {
      if (previous == MarkerPrefix) copy_out_byte(copy, MarkerPrefix);
      release_cursor(&cursor);
      return false;
    }
    if (previous == MarkerPrefix) {
      if (ends_scan(byte)) break;
      copy_out_byte(copy, MarkerPrefix);  // a stuffed zero or a restart marker
      copy_out_byte(copy, byte);
    } else if (byte != MarkerPrefix) {
      copy_out_byte(copy, byte);
    }
    previous = byte;
  }
  release_cursor(&cursor);
  return stream_seek(copy->source, -2, SeekCurrent) == 0;
}

bool is_private(const char* identifier, Int length) {
  return (length >= ExifIdentifierBytes &&
          std::memcmp(identifier, ExifIdentifier, ExifIdentifierBytes) == 0) ||
         (length >= XmpIdentifierBytes &&
          std::memcmp(identifier, XmpIdentifier, XmpIdentifierBytes) == 0) ||
         (length >= XmpExtensionIdentifierBytes &&
          std::memcmp(identifier, XmpExtensionIdentifier, XmpExtensionIdentifierBytes) == 0);
}

// The application segments that AllMetadata keeps, because a decoder
// reads them to show the picture as it was meant; every other APPn (IPTC
// and Photoshop's APP13, Exif, XMP, makers' blocks) goes.
struct KeptSegment {
  Int marker;
  const char* identifier;
  Int bytes;  // compared, its terminating zero included where it has one
};
const KeptSegment KeptUnderAll[] = {
    // JFIF 1.02: the JFIF header, which says the components are YCbCr and
    // gives the pixel aspect ratio.
    {App0, "JFIF", 5},
    // JFIF 1.02, the JFIF extension: belongs with the header it extends.
    {App0, "JFXX", 5},
    // ICC.1, annex B.4: the colour profile the samples are in; without it
    // a wide-gamut photo shows wrong colours.
    {App2, "ICC_PROFILE", 12},
    // Adobe's DCT filter notes (Technical Note 5116, the APP14 marker): the
    // colour transform, whether three components are RGB or YCbCr and four
    // CMYK or YCCK; a decoder cannot tell otherwise.
    {App14, "Adobe", 5},
};

bool decoding_needs(Int marker, const char* identifier, Int length) {
  for (const KeptSegment& kept : KeptUnderAll) {
    if (marker == kept.marker && length >= kept.bytes &&
        std::memcmp(identifier, kept.identifier, std::size_t(kept.bytes)) == 0) {
      return true;
    }
  }
  return false;
}

// Whether the application segment of marker, of rest bytes after its
// length of which identifier holds the first length, goes under scope. An
// empty one carries nothing, and is what keeps the place of one left out.
bool leaves_out(MetadataScope scope, Int marker, const char* identifier, Int length,
                std::int32_t rest) {
  if (scope == AllMetadata) return rest > 0 && !decoding_needs(marker, identifier, length);
  return marker == App1 && is_private(identifier, length);
}

// Whether a marker that ends scan data comes next: a 0xFF and a code that
// is no stuffed zero or restart marker (a lone 0xFF at the end of the file
// is none). Read and given back.
bool marker_follows(Stream* source) {
  Int next = stream_getc(source);
  if (next == StreamEof) return false;
  if (next != MarkerPrefix) {
    stream_seek(source, -1, SeekCurrent);
    return false;
  }
  Int code = stream_getc(source);
  if (code == StreamEof) {
    stream_seek(source, -1, SeekCurrent);
    return false;
  }
  stream_seek(source, -2, SeekCurrent);
  return ends_scan(code);
}

// Whether the walk has come to its limit (never, when it is negative).
bool at_limit(Stream* source, std::int32_t limit) {
  return limit >= 0 && stream_tell(source) >= limit;
}

// The walk from the source's position (SOI first, when from_soi) to limit
// or the end of the file; 0 or MetadataDamaged.
std::int32_t walk(BlockCopy* copy, MetadataScope scope, bool from_soi, std::int32_t limit,
                  std::int32_t* removed) {
  Stream* source = copy->source;
  if (from_soi) {
    if (stream_getc(source) != MarkerPrefix || stream_getc(source) != Soi) return MetadataDamaged;
    put_marker(copy, 0, Soi);
  }
  // Whether the last bytes copied were SOI or scan data: a segment left out
  // there, when rubbish or the end of the file follows it, would join that
  // to the scan, or leave SOI without a marker after it, and a sound file
  // would turn damaged.
  bool bare = from_soi;
  for (;;) {
    if (at_limit(source, limit)) return stream_tell(source) == limit ? 0 : MetadataDamaged;
    bool was_bare = bare;
    bare = false;
    Int byte = stream_getc(source);
    if (byte == StreamEof) return 0;
    if (byte != MarkerPrefix) {  // rubbish between segments stays where it is
      copy_out_byte(copy, byte);
      continue;
    }
    // Fill bytes may stand before the block at the limit: those before it
    // are copied, the rest is the next part's.
    std::int32_t fills = 0;
    if (at_limit(source, limit)) {
      copy_out_byte(copy, MarkerPrefix);
      continue;
    }
    Int marker = stream_getc(source);
    while (marker == MarkerPrefix) {
      ++fills;
      if (at_limit(source, limit)) break;
      marker = stream_getc(source);
    }
    if (marker == MarkerPrefix) {
      for (std::int32_t i = 0; i <= fills; ++i) copy_out_byte(copy, MarkerPrefix);
      continue;
    }
    if (marker == StreamEof) {
      for (std::int32_t i = 0; i <= fills; ++i) copy_out_byte(copy, MarkerPrefix);
      return 0;
    }
    if (marker == Eoi) {  // what follows is no segment of the picture
      put_marker(copy, fills, marker);
      pass_bytes(copy, -1, true);
      return 0;
    }
    if (stands_alone(marker)) {
      put_marker(copy, fills, marker);  // no length follows these
      continue;
    }
    if (marker == Sos) {
      put_marker(copy, fills, marker);
      if (!copy_scan(copy)) return 0;
      bare = true;
      continue;
    }

    Int high = stream_getc(source);
    Int low = stream_getc(source);
    if (high == StreamEof || low == StreamEof) return MetadataDamaged;
    std::int32_t rest = std::int32_t(high) * 256 + low - 2;  // the length counts itself
    if (rest < 0) return MetadataDamaged;
    char identifier[IdentifierMax] = {};
    Int head = 0;
    if (is_application(marker)) {
      head = Int((rest < IdentifierMax) ? rest : IdentifierMax);
      if (stream_read(source, identifier, head) != head) return MetadataDamaged;
      if (leaves_out(scope, marker, identifier, head, rest)) {
        // Left out whole, with the fill bytes before its marker. Where that
        // would leave SOI or scan data bare, an empty APP1 segment keeps
        // the place (T.81 B.2.4.6).
        if (!pass_bytes(copy, rest - head, false)) return MetadataDamaged;
        ++*removed;
        bare = was_bare;
        if (bare && !marker_follows(source)) {
          put_marker(copy, 0, App1);
          copy_out_byte(copy, 0x00);
          copy_out_byte(copy, 0x02);
          bare = false;
        }
        continue;
      }
    }
    put_marker(copy, fills, marker);
    copy_out_byte(copy, high);
    copy_out_byte(copy, low);
    copy_out(copy, identifier, head);
    if (!pass_bytes(copy, rest - head, true)) return MetadataDamaged;
  }
}

}  // namespace

namespace {

std::int32_t copy_from_here(Stream* source, Stream* target, bool from_soi, std::int32_t limit,
                            MetadataScope scope, char* buffer) {
  BlockCopy copy = {source, target, buffer, 0, false};
  std::int32_t removed = 0;
  std::int32_t code = walk(&copy, scope, from_soi, limit, &removed);
  return finish_copy(&copy, code, removed);
}

}  // namespace

std::int32_t copy_jpeg_without_metadata(Stream* source, Stream* target, MetadataScope scope,
                                        char* buffer) {
  if (stream_seek(source, 0, SeekStart) != 0) return MetadataCopyFailed;
  return copy_from_here(source, target, true, -1, scope, buffer);
}

std::int32_t copy_part_without_metadata(Stream* source, Stream* target, std::int32_t limit,
                                        MetadataScope scope, char* buffer) {
  // The start of the file is SOI, checked as in a whole copy.
  return copy_from_here(source, target, stream_tell(source) == 0, limit, scope, buffer);
}
