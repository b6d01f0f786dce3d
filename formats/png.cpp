// (formats/png.cpp)
// The PNG checker: a walk chunk by chunk that tests each chunk's length,
// type, place and CRC, measures the image from IHDR, notes comments and
// finds IEND, so that what follows it can be cut. The image data is never
// inflated.
#include "formats/png.h"

#include <cstdint>
#include <cstring>

#include "formats/crc32.h"
#include "formats/detect.h"
#include "formats/stream_cursor.h"

namespace {

const Int IhdrLength = 13;
const std::uint32_t MaxPaletteLength = 3 * 256;
const std::int32_t TrueColourCount = 16777216;  // 24 bits and more count as 16M

// The chunks the walk knows (PNG, second edition, section 5.6), one bit of
// WalkState::seen each.
enum Chunk : Int {
  Ihdr,
  Plte,
  Idat,
  Iend,
  Chrm,
  Gama,
  Iccp,
  Sbit,
  Srgb,
  Bkgd,
  Hist,
  Trns,
  Phys,
  Scal,
  Offs,
  Time,
  Splt,
  Text,
  Ztxt,
  Itxt,
  KnownCount,
  Unknown = KnownCount,
};

const char* const ChunkNames[KnownCount] = {"IHDR", "PLTE", "IDAT", "IEND", "cHRM", "gAMA", "iCCP",
                                            "sBIT", "sRGB", "bKGD", "hIST", "tRNS", "pHYs", "sCAL",
                                            "oFFs", "tIME", "sPLT", "tEXt", "zTXt", "iTXt"};

std::uint32_t bit(Int chunk) { return std::uint32_t(1) << chunk; }

struct WalkState {
  ResultCode result;
  std::uint32_t seen;   // bit(chunk) for each known chunk met
  bool idat_ended;      // another chunk followed the IDAT run
  Int colour_type;      // from IHDR
  std::int32_t offset;  // of the chunk in hand
};

std::uint32_t be32(const std::uint8_t* bytes) {
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
         (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

Chunk chunk_of(const PngChunkHead& head) {
  for (Int c = 0; c < KnownCount; ++c) {
    if (std::memcmp(head.type, ChunkNames[c], 4) == 0) return Chunk(c);
  }
  return Unknown;
}

// Reads count bytes of chunk data into buffer and adds them to *crc; the
// number read.
std::int32_t read_data(Stream* stream, std::uint8_t* buffer, std::int32_t count,
                       std::uint32_t* crc) {
  std::int32_t got = stream_read(stream, buffer, count);
  if (got > 0) *crc = crc32_update(*crc, buffer, got);
  return got;
}

// Passes over count bytes of chunk data, adding them to *crc straight from
// the stream's buffer; 0, or -1 when the file ends first.
Int pass_data(Stream* stream, std::uint32_t count, std::uint32_t* crc) {
  StreamCursor cursor = take_cursor(stream);
  Int ended = 0;
  while (count > 0) {
    std::int32_t buffered = cursor_buffered(&cursor);
    if (buffered > 0) {
      std::int32_t take = (std::uint32_t(buffered) < count) ? buffered : std::int32_t(count);
      *crc = crc32_update(*crc, cursor.next, take);
      cursor.next += take;
      count -= std::uint32_t(take);
      continue;
    }
    Int byte = cursor_getc(&cursor);  // refills the buffer
    if (byte == StreamEof) {
      ended = -1;
      break;
    }
    std::uint8_t one = std::uint8_t(byte);
    *crc = crc32_update(*crc, &one, 1);
    --count;
  }
  release_cursor(&cursor);
  return ended;
}

// Where a chunk may stand and how often (PNG, section 5.6, table 5.3);
// Passed or PngChunkOrder. IHDR, IDAT and IEND are judged by the walk.
ResultCode place_of(Chunk chunk, const WalkState& walk) {
  const std::uint32_t seen = walk.seen;
  const bool once = (seen & bit(chunk)) != 0;
  const bool after_plte = (seen & bit(Plte)) != 0;
  const bool after_idat = (seen & bit(Idat)) != 0;
  switch (chunk) {
    case Plte:
      // Only colour types 2, 3 and 6 have a palette; it comes before the
      // chunks that index it.
      if (once || after_idat || walk.colour_type == 0 || walk.colour_type == 4)
        return PngChunkOrder;
      if ((seen & (bit(Bkgd) | bit(Hist) | bit(Trns))) != 0) return PngChunkOrder;
      return Passed;
    case Chrm:
    case Gama:
    case Sbit:
      return (once || after_plte || after_idat) ? PngChunkOrder : Passed;
    case Iccp:
    case Srgb:
      if (once || after_plte || after_idat) return PngChunkOrder;
      return (seen & (bit(Iccp) | bit(Srgb))) != 0 ? PngChunkOrder : Passed;
    case Bkgd:
    case Trns:
      // An indexed image's palette must already be there.
      if (once || after_idat || (walk.colour_type == 3 && !after_plte)) return PngChunkOrder;
      return Passed;
    case Hist:
      return (once || after_idat || !after_plte) ? PngChunkOrder : Passed;
    case Phys:
    case Scal:
      return (once || after_idat) ? PngChunkOrder : Passed;
    case Offs:
    case Time:
      return once ? PngChunkOrder : Passed;
    default:
      return Passed;  // sPLT, the text chunks, unknown ancillary chunks
  }
}

// IHDR (PNG, section 11.2.2): the measurements, then the tests of its
// fields. The data has been read into data.
void judge_header(const std::uint8_t* data, FileRecord* record, WalkState* walk) {
  const std::uint32_t width = be32(data);
  const std::uint32_t height = be32(data + 4);
  const Int depth = data[8];
  const Int colour_type = data[9];
  // pixvet keeps the low 16 bits, as of a BMP's 32-bit fields: 40000
  // becomes -25536 there.
  record->width = Int(std::int32_t(width));
  record->height = Int(std::int32_t(height));
  record->variant = colour_type;
  record->image_count = 1;
  if (data[12] == 1) record->flags |= FileFlag::Interlaced;
  walk->colour_type = colour_type;

  Int channels = 0;
  bool depth_allowed = false;
  switch (colour_type) {
    case 0:  // greyscale
      channels = 1;
      depth_allowed = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case 3:  // indexed: the palette's entries replace this count
      channels = 1;
      depth_allowed = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 2:  // truecolour
    case 4:  // greyscale with alpha
    case 6:  // truecolour with alpha
      channels = colour_type == 2 ? 3 : (colour_type == 4 ? 2 : 4);
      depth_allowed = depth == 8 || depth == 16;
      break;
    default:
      break;
  }
  const Int bits = Int(depth * channels);
  record->colors = bits >= 24 ? TrueColourCount : colors_for_bits(bits);

  if (width == 0 || width > PngMaxLength || height == 0 || height > PngMaxLength ||
      !depth_allowed || data[10] != 0 || data[11] != 0 || data[12] > 1) {
    walk->result = PngBadHeader;
  }
}

// The stored CRC after the data; PngBadCrc when it differs, PrematureEnd
// when the file ends inside it.
ResultCode judge_crc(Stream* stream, std::uint32_t crc) {
  std::uint8_t stored[PngCrcBytes];
  if (stream_read(stream, stored, PngCrcBytes) != PngCrcBytes) return PrematureEnd;
  return be32(stored) == crc ? Passed : PngBadCrc;
}

// The place and length of one chunk, judged from its head alone.
ResultCode judge_head(const PngChunkHead& head, Chunk chunk, const WalkState& walk) {
  if (head.length > PngMaxLength) return PngBadChunk;
  for (Int i = 0; i < 4; ++i) {
    if (!is_letter(head.type[i])) return PngBadChunk;
  }
  if (walk.seen == 0) {
    // IHDR first (PNG, section 5.6), and of its one length.
    if (chunk != Ihdr || head.length != std::uint32_t(IhdrLength)) return PngBadHeader;
    return Passed;
  }
  switch (chunk) {
    case Ihdr:
      return PngChunkOrder;
    case Idat:
      // One run of IDAT chunks, after the palette an indexed image needs.
      if (walk.idat_ended) return PngChunkOrder;
      if (walk.colour_type == 3 && (walk.seen & bit(Plte)) == 0) return PngChunkOrder;
      return Passed;
    case Iend:
      if ((walk.seen & bit(Idat)) == 0) return PngNoImageData;
      return head.length == 0 ? Passed : PngBadChunk;
    case Plte: {
      ResultCode place = place_of(chunk, walk);
      if (place != Passed) return place;
      // 1 to 256 entries of three bytes.
      if (head.length == 0 || head.length % 3 != 0 || head.length > MaxPaletteLength) {
        return PngBadChunk;
      }
      return Passed;
    }
    case Unknown:
      // Bit 5 of the first byte clear: critical (PNG, section 5.4).
      if (head.type[0] >= 'A' && head.type[0] <= 'Z') return PngUnknownCritical;
      return Passed;
    default:
      return place_of(chunk, walk);
  }
}

// The data and CRC of a text chunk: a "Comment" keyword sets the flag and
// widens the comment span to this chunk.
void pass_text_chunk(Stream* stream, const PngChunkHead& head, FileRecord* record, WalkState* walk,
                     std::uint32_t* crc) {
  std::uint8_t keyword[PngKeywordRead];
  std::int32_t want =
      head.length < std::uint32_t(PngKeywordRead) ? std::int32_t(head.length) : PngKeywordRead;
  std::int32_t got = read_data(stream, keyword, want, crc);
  if (got != want || pass_data(stream, head.length - std::uint32_t(got), crc) != 0) {
    walk->result = PrematureEnd;
    return;
  }
  walk->result = judge_crc(stream, *crc);
  if (walk->result != Passed || !is_comment_keyword(keyword, got)) return;
  if ((record->flags & FileFlag::Comment) == 0) record->comment_start = walk->offset;
  record->flags |= FileFlag::Comment;
  record->comment_end = stream_tell(stream);
}

}  // namespace

bool detect_png(const std::uint8_t* head, std::int32_t got, Stream*,
                const DetectSwitches& switches) {
  // The PNG signature (PNG, section 5.2): its CR LF, LF and 1Ah catch a
  // file mangled by a text-mode transfer.
  return switches.png_check && bytes_are(head, got, 0, PngSignature, PngSignatureBytes);
}

bool is_comment_keyword(const std::uint8_t* data, std::int32_t got) {
  return got == PngKeywordRead && std::memcmp(data, "Comment", PngKeywordRead) == 0;
}

bool is_text_chunk(const PngChunkHead& head) {
  return std::strcmp(head.type, "tEXt") == 0 || std::strcmp(head.type, "zTXt") == 0 ||
         std::strcmp(head.type, "iTXt") == 0;
}

Int read_png_chunk_head(Stream* stream, PngChunkHead* head) {
  std::uint8_t raw[PngChunkHeadBytes];
  const std::int32_t got = stream_read(stream, raw, PngChunkHeadBytes);
  head->length = got >= 4 ? be32(raw) : 0;
  if (got != PngChunkHeadBytes) return -1;
  std::memcpy(head->type, raw + 4, 4);
  head->type[4] = 0;
  return 0;
}

ResultCode check_png(Stream* stream, FileRecord* record, const CheckOptions& options) {
  WalkState walk = {Passed, 0, false, 0, PngSignatureBytes};
  stream_seek(stream, PngSignatureBytes, SeekStart);

  // One chunk a turn: head, place, data, CRC. The first fault stops the
  // walk, so a fault of an earlier chunk decides over any later one, and
  // a head that is out of place decides before its data is read.
  while (walk.result == Passed) {
    walk.offset = stream_tell(stream);
    PngChunkHead head;
    if (read_png_chunk_head(stream, &head) != 0) {
      // No IEND; but a length no chunk may have (PNG, section 5.3) is a
      // fault met before the end, even with the type cut off.
      walk.result = head.length > PngMaxLength ? PngBadChunk : PrematureEnd;
      break;
    }
    const Chunk chunk = chunk_of(head);
    walk.result = judge_head(head, chunk, walk);
    if (walk.result != Passed) break;
    if ((walk.seen & bit(Idat)) != 0 && chunk != Idat) walk.idat_ended = true;
    if (chunk != Unknown) walk.seen |= bit(chunk);

    // The CRC covers the type and the data (PNG, section 5.3).
    std::uint32_t crc = crc32_update(0, reinterpret_cast<const std::uint8_t*>(head.type), 4);
    if (chunk == Ihdr) {
      std::uint8_t data[IhdrLength];
      if (read_data(stream, data, IhdrLength, &crc) != IhdrLength) {
        walk.result = PrematureEnd;
        break;
      }
      judge_header(data, record, &walk);
      if (walk.result == Passed) walk.result = judge_crc(stream, crc);
      // A new comment chunk goes right after IHDR.
      record->insert_at = stream_tell(stream);
      // Measured: -I wants no more.
      if (options.info_only) return walk.result;
      continue;
    }
    if (chunk == Text || chunk == Ztxt || chunk == Itxt) {
      pass_text_chunk(stream, head, record, &walk, &crc);
      continue;
    }
    if (pass_data(stream, head.length, &crc) != 0) {
      walk.result = PrematureEnd;
      break;
    }
    walk.result = judge_crc(stream, crc);
    if (walk.result != Passed) break;
    if (chunk == Plte && walk.colour_type == 3) record->colors = std::int32_t(head.length / 3);
    if (chunk == Iend) break;
  }

  if (walk.result == Passed) record->junk_bytes = junk_after_image(stream, record, options.trim);
  if (walk.result != Passed) return walk.result;
  if (below_minimum(&options.minimum, record)) return BelowMinimum;
  return Passed;
}
