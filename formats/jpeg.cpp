// (formats/jpeg.cpp)
// The JPEG (JFIF) checker: a walk marker by marker that tests the table and
// frame segments, passes over the scan data, measures the image and finds
// the end-of-image marker.
#include "formats/jpeg.h"

#include <cstdint>
#include <cstring>

#include "formats/detect.h"
#include "formats/jpeg_markers.h"
#include "formats/stream_cursor.h"

using namespace jpeg;

namespace {

const Int HuffmanCounts = 16;  // code counts of one table (T.81 B.2.4.2)
const Int App0IdentifierBytes = 5;
const Int JfifMinimumPayload = 14;  // identifier, version, units, densities, thumbnail size

struct WalkState {
  ResultCode result;
  Int frame_marker;  // the first SOFn, 0 while none was met
  bool jfif_seen;
  bool exif_seen;  // an APP1 "Exif\0\0" segment, looked for unless JFIF is required
  bool scan_seen;
};

// A byte inside a segment: the end of the file fails the check at once and
// reads as -1, which the tests that follow then see.
Int segment_byte(Stream* stream, ResultCode* result) {
  Int byte = stream_getc(stream);
  if (byte == StreamEof) *result = PrematureEnd;
  return byte;
}

void skip_payload(Stream* stream, UInt count, ResultCode* result) {
  // pixvet2 passes a count of 2^31 or more on as negative, which reads to
  // the end; in pixvet a count is at most 65535.
  if (skip_bytes(stream, std::int32_t(count)) != 0) *result = PrematureEnd;
}

// JPG, DAC, DNL, DHP, EXP, APP1-APP15, JPG0, JPG13: passed over whole.
void skip_by_length(Stream* stream, ResultCode* result) {
  UInt length = read_be16(stream, result);
  if (length < 2) {
    *result = JpegBadLength;
  } else {
    skip_payload(stream, UInt(length - 2), result);
  }
}

// APP1, where JPEG_HEADER lets an Exif segment stand for the JFIF header:
// its identifier is read, the rest passed over as any skipped segment.
void read_app1(Stream* stream, WalkState* walk) {
  UInt length = read_be16(stream, &walk->result);
  if (length < 2) {
    walk->result = JpegBadLength;
    return;
  }
  UInt rest = UInt(length - 2);
  if (rest >= UInt(ExifIdentifierBytes)) {
    char identifier[ExifIdentifierBytes] = {};
    if (stream_read(stream, identifier, ExifIdentifierBytes) != ExifIdentifierBytes) {
      walk->result = PrematureEnd;
    }
    // Only a segment before the first scan is the picture's header.
    bool exif = std::memcmp(identifier, ExifIdentifier, ExifIdentifierBytes) == 0;
    if (exif && !walk->scan_seen) walk->exif_seen = true;
    rest = UInt(rest - ExifIdentifierBytes);
  }
  skip_payload(stream, rest, &walk->result);
}

// Frame header (T.81 B.2.2). Every SOFn is read alike; the marker is kept
// only to catch a second frame.
void read_frame_header(Stream* stream, Int marker, FileRecord* record, WalkState* walk) {
  if (walk->frame_marker == 0) {
    walk->frame_marker = marker;
  } else {
    walk->result = JpegSecondFrame;
  }
  UInt length = read_be16(stream, &walk->result);
  // Precision and component count have no end test of their own: the
  // skip of the component specifications meets the end instead.
  Int precision = stream_getc(stream);
  record->height = Int(read_be16(stream, &walk->result));  // 65535 is -1 in pixvet
  record->width = Int(read_be16(stream, &walk->result));
  Int components = stream_getc(stream);
  record->colors = colors_for_bits(std::int32_t(precision) * components);
  // In pixvet the length arithmetic is 16-bit: a length below 8 becomes a
  // long skip rather than a read to the end.
  UInt rest = UInt(length - 8);
  if (rest != UInt(3 * components)) walk->result = JpegBadFrameLength;
  skip_payload(stream, rest, &walk->result);
}

// Huffman tables (T.81 B.2.4.2). A length too short for the tables makes
// the remaining count wrap; the walk then reads on into what follows until
// a test fails or the file ends.
void read_huffman_tables(Stream* stream, ResultCode* result) {
  UInt remaining = UInt(read_be16(stream, result) - 2);
  if (remaining == 0) return;
  while (*result == Passed) {
    Int table = segment_byte(stream, result);
    // Class 0 or 1 in the high nibble, identifier 0-3; the end of the file
    // (-1) fails here too.
    if ((table & 0xEF) > 3) *result = JpegBadHuffmanTable;
    std::uint8_t counts[HuffmanCounts] = {};
    if (stream_read(stream, counts, HuffmanCounts) != HuffmanCounts) {
      *result = PrematureEnd;
    }
    remaining = UInt(remaining - (1 + HuffmanCounts));
    std::int32_t sum = 0;
    for (Int i = 0; i < HuffmanCounts; ++i) sum += counts[i];
    if (sum > 256 || UInt(sum) > remaining) *result = JpegBadHuffmanTable;
    if (skip_bytes(stream, sum) != 0) *result = PrematureEnd;
    remaining = UInt(remaining - UInt(sum));
    if (remaining == 0) return;
  }
}

// Quantisation tables (T.81 B.2.4.1): 64 entries of 8 or 16 bits.
void read_quantisation_tables(Stream* stream, ResultCode* result) {
  UInt remaining = UInt(read_be16(stream, result) - 2);
  if (remaining == 0) return;
  while (*result == Passed) {
    Int table = segment_byte(stream, result);
    if ((table & 0x0F) >= 4) *result = JpegBadQuantTable;
    // Any precision other than 0 counts as 16-bit.
    bool wide = (table >> 4) != 0;
    if (skip_bytes(stream, wide ? 128 : 64) != 0) *result = PrematureEnd;
    remaining = UInt(remaining - (wide ? 129 : 65));
    if (remaining == 0) return;
  }
}

// Restart interval (T.81 B.2.4.4).
void read_restart_interval(Stream* stream, ResultCode* result) {
  if (read_be16(stream, result) != 4) *result = JpegBadRestartInterval;
  read_be16(stream, result);  // the interval itself, whatever the length said
}

// APP0: the JFIF header ("JFIF\0", JFIF 1.02) or its extension ("JFXX\0").
void read_app0(Stream* stream, FileRecord* record, WalkState* walk) {
  UInt rest = UInt(read_be16(stream, &walk->result) - 2);
  if (rest < UInt(JfifMinimumPayload)) {
    skip_payload(stream, rest, &walk->result);  // too short to be looked at
    return;
  }
  // No end test here: the skip that follows meets the end.
  char identifier[App0IdentifierBytes + 1] = {};
  stream_read(stream, identifier, App0IdentifierBytes);
  rest = UInt(rest - App0IdentifierBytes);
  if (std::strcmp(identifier, "JFIF") == 0) {
    if (walk->jfif_seen) {
      walk->result = JpegSecondJfif;
    } else {
      walk->jfif_seen = true;
      Int major = segment_byte(stream, &walk->result);
      Int minor = segment_byte(stream, &walk->result);
      record->variant = Int(major * 256 + minor);
      rest = UInt(rest - 2);
    }
  } else if (std::strcmp(identifier, "JFXX") == 0) {
    if (walk->jfif_seen) {
      record->flags |= FileFlag::JfifExtensions;
    } else {
      walk->result = JpegJfxxBeforeJfif;
    }
  }
  skip_payload(stream, rest, &walk->result);
}

// Comment: offsets of the whole segment, from its marker, when it has text.
void read_comment(Stream* stream, FileRecord* record, ResultCode* result) {
  UInt rest = UInt(read_be16(stream, result) - 2);
  if (rest == 0) return;
  record->flags |= FileFlag::Comment;
  record->comment_start = stream_tell(stream) - 4;  // the 0xFF before the 0xFE
  skip_payload(stream, rest, result);
  record->comment_end = stream_tell(stream);
}

// Start of scan: the header is not parsed; everything up to the next marker
// that is neither a stuffed zero (0xFF 0x00) nor RSTn is scan data.
void pass_scan(Stream* stream, WalkState* walk, Int header_rule) {
  bool header_seen =
      walk->jfif_seen || (header_rule == ExifHeader && walk->exif_seen) || header_rule == AnyHeader;
  if (walk->frame_marker == 0 || !header_seen) {
    walk->result = JpegScanTooEarly;
    return;
  }
  walk->scan_seen = true;
  if (pass_entropy_data(stream) != 0) walk->result = PrematureEnd;
}

// Which header the version text tells of, when the rule let a file through
// without a JFIF header.
void note_header(const WalkState& walk, bool look_for_exif, FileRecord* record) {
  if (!look_for_exif || walk.jfif_seen) return;
  record->jpeg_header = walk.exif_seen ? ExifHeader : AnyHeader;
}

}  // namespace

bool detect_jpeg(const std::uint8_t* head, std::int32_t got, Stream*, const DetectSwitches&) {
  return bytes_are(head, got, 0, "\xFF\xD8\xFF", 3);  // SOI and the next marker's 0xFF
}

Int pass_entropy_data(Stream* stream) {
  StreamCursor cursor = take_cursor(stream);
  Int previous = 0;
  for (;;) {
    // Only a byte after 0xFF can end the scan, so the buffered bytes up to
    // the next 0xFF are passed over at once.
    std::int32_t buffered = cursor_buffered(&cursor);
    if (previous != MarkerPrefix && buffered > 0) {
      const void* prefix = std::memchr(cursor.next, MarkerPrefix, std::size_t(buffered));
      cursor.next = (prefix != nullptr) ? static_cast<const std::uint8_t*>(prefix) : cursor.end;
      previous = 0;
      if (prefix == nullptr) continue;
      // The byte after the 0xFF, when the buffer holds it: a stuffed zero
      // or a restart marker, as nearly always, is passed over right here.
      if (cursor.next + 1 < cursor.end) {
        Int after = cursor.next[1];
        cursor.next += 2;
        if (ends_scan(after)) break;
        continue;
      }
    }
    Int byte = cursor_getc(&cursor);
    if (byte == StreamEof) {
      release_cursor(&cursor);
      return -1;
    }
    if (previous == MarkerPrefix && ends_scan(byte)) break;
    previous = byte;
  }
  release_cursor(&cursor);
  // The walk reads the marker again, 0xFF first.
  stream_seek(stream, -2, SeekCurrent);
  return 0;
}

UInt read_be16(Stream* stream, ResultCode* result) {
  Int high = segment_byte(stream, result);
  Int low = segment_byte(stream, result);
  return UInt(high * 256 + low);  // a missing byte counts as -1
}

ResultCode check_jpeg(Stream* stream, FileRecord* record, const CheckOptions& options) {
  WalkState walk = {Passed, 0, false, false, false};
  bool look_for_exif = options.jpeg_header != JfifHeader;
  // Bytes passed over where a marker was expected, since the last 0xFF.
  std::int32_t junk = 0;
  stream_seek(stream, 2, SeekStart);  // past SOI

  while (walk.result == Passed) {
    Int byte = stream_getc(stream);
    if (byte == StreamEof) break;  // a file may end without EOI
    if (byte != MarkerPrefix) {
      ++junk;
      continue;
    }
    if (junk != 0) {
      record->flags |= FileFlag::Junk;
      junk = 0;
    }
    Int marker = MarkerPrefix;
    while (marker == MarkerPrefix) marker = stream_getc(stream);  // fill bytes
    if (marker == StreamEof) continue;                            // and the next read ends the walk
    if (marker == Eoi) {
      if (!walk.scan_seen) walk.result = JpegEoiBeforeScan;
      break;
    }

    if (is_frame_marker(marker)) {
      bool first = walk.frame_marker == 0;
      read_frame_header(stream, marker, record, &walk);
      // A new comment goes right after the first frame header.
      if (first) record->insert_at = stream_tell(stream);
      // Measured: -I wants no more.
      if (options.info_only) {
        note_header(walk, look_for_exif, record);
        return walk.result;
      }
    } else if (marker == Dht) {
      read_huffman_tables(stream, &walk.result);
    } else if (marker == Dqt) {
      read_quantisation_tables(stream, &walk.result);
    } else if (marker == Dri) {
      read_restart_interval(stream, &walk.result);
    } else if (marker == Sos) {
      pass_scan(stream, &walk, options.jpeg_header);
    } else if (marker == App0) {
      read_app0(stream, record, &walk);
    } else if (marker == Com) {
      read_comment(stream, record, &walk.result);
    } else if (marker == App1 && look_for_exif) {
      read_app1(stream, &walk);
    } else if (marker >= Rst0 && marker <= Rst7) {
      walk.result = JpegBadLength;  // a restart marker outside scan data
    } else if (marker == Soi) {
      walk.result = JpegSecondSoi;
    } else if (is_passed_over(marker)) {
      skip_by_length(stream, &walk.result);
    } else {
      walk.result = JpegUnknownMarker;  // 0x00-0xBF, JPG1-JPG12
    }
  }

  note_header(walk, look_for_exif, record);
  // A file without a frame header takes a new comment where its walk ended.
  if (walk.frame_marker == 0) record->insert_at = stream_tell(stream);
  if (walk.result == Passed) record->junk_bytes = junk_after_image(stream, record, options.trim);
  if (walk.result != Passed) return walk.result;
  if (below_minimum(&options.minimum, record)) return BelowMinimum;
  return Passed;
}
