// (formats/webp.cpp)
// The WebP checker: a streaming walk of the RIFF container (RFC 9649,
// section 2) that tests each chunk's size against the RIFF size, the order
// of the chunks of an extended file against its VP8X flags, the VP8 and
// VP8L headers, and each animation frame against the canvas. The
// compressed image data is not decoded here.
#include "formats/webp.h"

#include <cstdint>
#include <cstring>

#include "formats/detect.h"

namespace {

const std::int32_t TrueColourCount = 16777216;  // every WebP holds 24-bit colour

// The least each chunk's payload holds.
const Int Vp8xBytes = 10;  // flags, reserved, canvas width and height (2.7)
const Int AnimBytes = 6;   // background colour, loop count (2.7.1.1)
const Int AnmfBytes = 16;  // frame position, size, duration, flags (2.7.1.1)
const Int Vp8Bytes = 10;   // frame tag, start code, width, height (RFC 6386, 9.1)
const Int Vp8lBytes = 5;   // signature, then 32 bits of size and version (RFC 9649, 3)
const Int AlphBytes = 1;   // the header byte (2.7.1.2)
const Int LongestHead = AnmfBytes;

const std::uint64_t MaxCanvasPixels = 0xFFFFFFFF;  // width x height (2.7)

enum Chunk : Int { Vp8x, Vp8, Vp8l, Alph, Iccp, Anim, Anmf, Exif, Xmp, Other };
const char* const FourCcs[Other] = {"VP8X", "VP8 ", "VP8L", "ALPH", "ICCP",
                                    "ANIM", "ANMF", "EXIF", "XMP "};
const Int HeadBytes[Other] = {Vp8xBytes, Vp8Bytes,  Vp8lBytes, AlphBytes, 0,
                              AnimBytes, AnmfBytes, 0,         0};

// Where an extended file stands in the order of its chunks (RFC 9649,
// section 2.7: VP8X, ICCP, ANIM, then the frames or ALPH and the
// bitstream, then EXIF and XMP).
enum Stage : Int {
  AfterVp8x,
  AfterIccp,
  AfterAnim,
  InFrames,
  AfterAlph,
  AfterImage,
  AfterExif,
  AfterXmp,
};

struct ChunkHead {
  Chunk chunk;
  std::uint32_t size;              // of the payload, without its pad byte
  std::uint64_t end;               // offset after the payload and its pad byte
  std::uint8_t data[LongestHead];  // the payload's first HeadBytes bytes
};

struct Walk {
  ResultCode result;
  std::uint64_t at;  // offset of the next byte the walk reads
  std::uint8_t flags;
  std::uint32_t canvas_width;
  std::uint32_t canvas_height;
  Stage stage;
  std::uint32_t frames;
};

struct Size {
  std::uint32_t width;
  std::uint32_t height;
};

std::uint32_t le24_at(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16);
}

Chunk chunk_of(const std::uint8_t* fourcc) {
  for (Int c = 0; c < Other; ++c) {
    if (std::memcmp(fourcc, FourCcs[c], 4) == 0) return Chunk(c);
  }
  return Other;
}

// Reads and discards count bytes, which may be more than a read can say at
// once; 0, or -1 when the file ends first.
Int skip_long(Stream* stream, std::uint64_t count) {
  while (count > 0) {
    std::int32_t piece = count > std::uint64_t(INT32_MAX) ? INT32_MAX : std::int32_t(count);
    if (skip_bytes(stream, piece) != 0) return -1;
    count -= std::uint64_t(piece);
  }
  return 0;
}

// Reads the head of the chunk at walk->at and the first bytes of its
// payload that the walk judges; the chunk and its pad byte must end by
// limit (the RIFF size's end, or the frame's). Passed, WebpBadChunk or
// PrematureEnd.
ResultCode read_chunk(Stream* stream, std::uint64_t limit, Walk* walk, ChunkHead* head) {
  // RFC 9649, section 2.3: FourCC, 32-bit size, payload, a pad byte after
  // an odd size; the RIFF size covers every chunk whole.
  if (walk->at + WebpChunkHeadBytes > limit) return WebpBadChunk;
  std::uint8_t raw[WebpChunkHeadBytes];
  if (stream_read(stream, raw, WebpChunkHeadBytes) != WebpChunkHeadBytes) return PrematureEnd;
  head->chunk = chunk_of(raw);
  head->size = le32_at(raw + 4);
  head->end = walk->at + WebpChunkHeadBytes + head->size + (head->size & 1);
  if (head->end > limit) return WebpBadChunk;
  const Int want = head->chunk == Other ? 0 : HeadBytes[head->chunk];
  if (head->size < std::uint32_t(want)) return WebpBadChunk;
  if (want > 0 && stream_read(stream, head->data, want) != want) return PrematureEnd;
  walk->at += WebpChunkHeadBytes + std::uint64_t(want);
  return Passed;
}

// Passes over what the walk did not read of the chunk.
ResultCode finish_chunk(Stream* stream, const ChunkHead& head, Walk* walk) {
  if (skip_long(stream, head.end - walk->at) != 0) return PrematureEnd;
  walk->at = head.end;
  return Passed;
}

// The size a VP8 or VP8L bitstream header gives; WebpBadImageHeader when
// it is no header of a still image.
ResultCode bitstream_size(const ChunkHead& head, Size* size) {
  const std::uint8_t* b = head.data;
  if (head.chunk == Vp8) {
    // RFC 6386, section 9.1: a key frame (bit 0 of the frame tag clear),
    // the start code 9D 01 2A, then 14-bit width and height with 2 bits of
    // scaling each.
    if ((b[0] & 0x01) != 0 || b[3] != 0x9D || b[4] != 0x01 || b[5] != 0x2A) {
      return WebpBadImageHeader;
    }
    size->width = le16_at(b + 6) & 0x3FFFu;
    size->height = le16_at(b + 8) & 0x3FFFu;
    return (size->width == 0 || size->height == 0) ? WebpBadImageHeader : Passed;
  }
  // RFC 9649, section 3 (the lossless header): the signature 0x2F, width
  // and height less one in 14 bits each, the alpha hint, a 3-bit version
  // that must be 0.
  const std::uint32_t bits = le32_at(b + 1);
  if (b[0] != 0x2F || (bits >> 29) != 0) return WebpBadImageHeader;
  size->width = (bits & 0x3FFFu) + 1;
  size->height = ((bits >> 14) & 0x3FFFu) + 1;
  return Passed;
}

// ALPH (RFC 9649, section 2.7.1.2): compression 0 (raw) or 1 (lossless)
// in its low two bits; the alpha flag must say the file has it.
ResultCode judge_alpha(const ChunkHead& head, const Walk& walk) {
  if ((walk.flags & WebpAlphaFlag) == 0) return WebpBadExtendedHeader;
  return (head.data[0] & 0x03) > 1 ? WebpBadImageHeader : Passed;
}

// The chunks of one ANMF frame's data, from walk->at to the frame's end:
// an optional ALPH, one VP8 or VP8L of the frame's size, unknown chunks
// passed over (RFC 9649, section 2.7.1.1).
ResultCode walk_frame(Stream* stream, std::uint64_t end, const Size& frame, Walk* walk) {
  bool alpha = false;
  bool image = false;
  while (walk->at < end) {
    ChunkHead head;
    ResultCode result = read_chunk(stream, end, walk, &head);
    if (result != Passed) return result;
    switch (head.chunk) {
      case Alph:
        if (alpha || image) return WebpChunkOrder;
        alpha = true;
        result = judge_alpha(head, *walk);
        break;
      case Vp8:
      case Vp8l: {
        if (image) return WebpChunkOrder;
        image = true;
        Size got = {0, 0};
        result = bitstream_size(head, &got);
        if (result == Passed && (got.width != frame.width || got.height != frame.height)) {
          result = WebpOutsideCanvas;
        }
        break;
      }
      case Other:
        break;
      default:
        return WebpChunkOrder;
    }
    if (result != Passed) return result;
    result = finish_chunk(stream, head, walk);
    if (result != Passed) return result;
  }
  return image ? Passed : WebpChunkOrder;
}

// ANMF: the frame's place and size inside the canvas, then its data.
ResultCode judge_frame(Stream* stream, const ChunkHead& head, Walk* walk) {
  const std::uint8_t* b = head.data;
  // Offsets are stored halved; width and height less one (2.7.1.1).
  const std::uint64_t x = std::uint64_t(le24_at(b)) * 2;
  const std::uint64_t y = std::uint64_t(le24_at(b + 3)) * 2;
  const Size frame = {le24_at(b + 6) + 1, le24_at(b + 9) + 1};
  if (x + frame.width > walk->canvas_width || y + frame.height > walk->canvas_height) {
    return WebpOutsideCanvas;
  }
  // The frame's chunks fill its payload; its own pad byte, if any, after.
  const std::uint64_t data_end = head.end - (head.size & 1);
  ResultCode result = walk_frame(stream, data_end, frame, walk);
  if (result != Passed) return result;
  walk->frames += 1;
  return finish_chunk(stream, head, walk);
}

// One chunk of an extended file after VP8X, judged by its place in the
// order and by the flags.
ResultCode judge_extended_chunk(Stream* stream, const ChunkHead& head, Walk* walk) {
  const bool animated = (walk->flags & WebpAnimationFlag) != 0;
  const Stage stage = walk->stage;
  ResultCode result = Passed;
  switch (head.chunk) {
    case Iccp:
      if ((walk->flags & WebpIccFlag) == 0) return WebpBadExtendedHeader;
      if (stage != AfterVp8x) return WebpChunkOrder;
      walk->stage = AfterIccp;
      break;
    case Anim:
      if (!animated) return WebpBadExtendedHeader;
      if (stage > AfterIccp) return WebpChunkOrder;
      walk->stage = AfterAnim;
      break;
    case Anmf:
      if (!animated) return WebpBadExtendedHeader;
      if (stage != AfterAnim && stage != InFrames) return WebpChunkOrder;
      walk->stage = InFrames;
      return judge_frame(stream, head, walk);
    case Alph:
      if (animated) return WebpBadExtendedHeader;  // a still image in an animation
      if (stage > AfterIccp) return WebpChunkOrder;
      walk->stage = AfterAlph;
      result = judge_alpha(head, *walk);
      break;
    case Vp8:
    case Vp8l: {
      if (animated) return WebpBadExtendedHeader;
      if (stage > AfterIccp && stage != AfterAlph) return WebpChunkOrder;
      walk->stage = AfterImage;
      Size got = {0, 0};
      result = bitstream_size(head, &got);
      // A still image fills the canvas exactly.
      if (result == Passed &&
          (got.width != walk->canvas_width || got.height != walk->canvas_height)) {
        result = WebpOutsideCanvas;
      }
      break;
    }
    case Exif:
      if ((walk->flags & WebpExifFlag) == 0) return WebpBadExtendedHeader;
      if (stage != InFrames && stage != AfterImage) return WebpChunkOrder;
      walk->stage = AfterExif;
      break;
    case Xmp:
      if ((walk->flags & WebpXmpFlag) == 0) return WebpBadExtendedHeader;
      if (stage != InFrames && stage != AfterImage && stage != AfterExif) return WebpChunkOrder;
      walk->stage = AfterXmp;
      break;
    case Other:
      break;  // unknown chunks are passed over wherever they stand (2.7.1.6)
    case Vp8x:
      return WebpChunkOrder;
  }
  if (result != Passed) return result;
  return finish_chunk(stream, head, walk);
}

// What the walk of an extended file must have met by the RIFF size's end:
// a chunk for each flag that names one, and the image or at least one
// frame.
ResultCode judge_extended_end(const Walk& walk, std::uint32_t seen) {
  const std::uint8_t flags = walk.flags;
  const auto met = [seen](Chunk chunk) { return (seen & (1u << chunk)) != 0; };
  if (((flags & WebpIccFlag) != 0 && !met(Iccp)) || ((flags & WebpExifFlag) != 0 && !met(Exif)) ||
      ((flags & WebpXmpFlag) != 0 && !met(Xmp)) ||
      ((flags & WebpAnimationFlag) != 0 && !met(Anim))) {
    return WebpBadExtendedHeader;
  }
  return (walk.stage == InFrames || walk.stage >= AfterImage) ? Passed : WebpChunkOrder;
}

// The chunks after VP8X, to the RIFF size's end.
ResultCode walk_extended(Stream* stream, std::uint64_t riff_end, Walk* walk) {
  std::uint32_t seen = 0;
  while (walk->at < riff_end) {
    ChunkHead head;
    ResultCode result = read_chunk(stream, riff_end, walk, &head);
    if (result != Passed) return result;
    // A known chunk once each; frames repeat.
    if (head.chunk != Other && head.chunk != Anmf && (seen & (1u << head.chunk)) != 0) {
      return WebpChunkOrder;
    }
    seen |= 1u << head.chunk;
    result = judge_extended_chunk(stream, head, walk);
    if (result != Passed) return result;
  }
  return judge_extended_end(*walk, seen);
}

// The chunks after a simple file's bitstream: only unknown ones (2.5, 2.6).
ResultCode walk_simple_rest(Stream* stream, std::uint64_t riff_end, Walk* walk) {
  while (walk->at < riff_end) {
    ChunkHead head;
    ResultCode result = read_chunk(stream, riff_end, walk, &head);
    if (result != Passed) return result;
    if (head.chunk != Other) return WebpChunkOrder;
    result = finish_chunk(stream, head, walk);
    if (result != Passed) return result;
  }
  return Passed;
}

void measure(FileRecord* record, std::uint32_t width, std::uint32_t height) {
  // pixvet keeps the low 16 bits, as of a BMP's 32-bit fields.
  record->width = Int(std::int32_t(width));
  record->height = Int(std::int32_t(height));
  record->colors = TrueColourCount;
}

// The whole walk from the RIFF header; the stream stands at the RIFF
// size's end when it passes.
ResultCode walk_file(Stream* stream, FileRecord* record, const CheckOptions& options) {
  std::uint8_t riff[WebpRiffHeaderBytes];
  if (read_head(stream, riff, WebpRiffHeaderBytes) != WebpRiffHeaderBytes) return PrematureEnd;
  // RFC 9649, section 2.4: the RIFF size counts from offset 8.
  const std::uint64_t riff_end = std::uint64_t(le32_at(riff + 4)) + 8;
  Walk walk = {Passed, WebpRiffHeaderBytes, 0, 0, 0, AfterVp8x, 0};
  ChunkHead first;
  ResultCode result = read_chunk(stream, riff_end, &walk, &first);
  if (result != Passed) return result;
  record->image_count = 1;
  if (first.chunk == Vp8 || first.chunk == Vp8l) {
    // A simple file (2.5, 2.6): the bitstream's own header gives the size.
    record->variant = first.chunk == Vp8 ? WebpLossy : WebpLossless;
    Size size = {0, 0};
    result = bitstream_size(first, &size);
    if (result != Passed) return result;
    measure(record, size.width, size.height);
    if (options.info_only) return Passed;
    result = finish_chunk(stream, first, &walk);
    if (result != Passed) return result;
    return walk_simple_rest(stream, riff_end, &walk);
  }
  if (first.chunk != Vp8x) return WebpChunkOrder;
  // VP8X (2.7): flags, 24 reserved bits, canvas width and height less one
  // in 24 bits each. Reserved bits are ignored, as readers must.
  record->variant = WebpExtended;
  walk.flags = first.data[0];
  walk.canvas_width = le24_at(first.data + 4) + 1;
  walk.canvas_height = le24_at(first.data + 7) + 1;
  measure(record, walk.canvas_width, walk.canvas_height);
  const bool animated = (walk.flags & WebpAnimationFlag) != 0;
  if (animated) record->image_count = 0;
  if (std::uint64_t(walk.canvas_width) * walk.canvas_height > MaxCanvasPixels) {
    return WebpBadExtendedHeader;
  }
  if (options.info_only) return Passed;
  result = finish_chunk(stream, first, &walk);
  if (result == Passed) result = walk_extended(stream, riff_end, &walk);
  // pixvet counts frames in its 16-bit Int, as a GIF's images.
  if (animated) record->image_count = Int(walk.frames);
  return result;
}

}  // namespace

bool detect_webp(const std::uint8_t* head, std::int32_t got, Stream*,
                 const DetectSwitches& switches) {
  // RFC 9649, section 2.4: "RIFF", the size, the form type "WEBP".
  return switches.webp_check && bytes_are(head, got, 0, "RIFF", 4) &&
         bytes_are(head, got, 8, "WEBP", 4);
}

ResultCode check_webp(Stream* stream, FileRecord* record, const CheckOptions& options) {
  ResultCode result = walk_file(stream, record, options);
  if (result != Passed || options.info_only) return result;
  record->junk_bytes = junk_after_image(stream, record, options.trim);
  if (below_minimum(&options.minimum, record)) return BelowMinimum;
  return Passed;
}
