// (formats/png_decode.cpp)
// The PNG verifier of DECODE_CHECK: the chunks walked once more, the IDAT
// stream inflated and its rows counted against IHDR, and the compressed
// contents of iCCP, zTXt and iTXt inflated and thrown away. No pixel is
// unfiltered and no image is held: the buffers are fixed.
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "formats/png.h"
#include "formats/sauce.h"

namespace {

const std::uint32_t MaxChunkLength = 0x7FFFFFFF;  // PNG, section 5.3
const std::uint32_t MaxImageBytes = 0x7FFFFFFF;   // all rows with their filter bytes
const std::uint32_t MaxCount = 0xFFFFFFFF;        // a row's length must fit a 32-bit count
const std::uint32_t MaxBlockSize = 0x7FFFFFFF;    // what allocate_block's size can say
const Int IhdrLength = 13;
const Int KeywordLimit = 80;  // 1 to 79 bytes and its zero (PNG, section 11.3.4.2)
const Int MaxFilterType = 4;  // None, Sub, Up, Average, Paeth (PNG, section 9.2)
// Each call of inflate costs its set-up and its copy into the window: with
// 4 KiB a call the check took 1.1 times pngcheck's time, with these 1.0.
// Both fit one block with the stream, in either build.
const Int InputCapacity = 16384;             // compressed bytes handed to inflate at a time
const std::uint32_t OutputCapacity = 32768;  // inflated bytes counted, then thrown away
const Int Adam7Passes = 7;
// What an ancillary chunk's stream is inflated to at most. libpng's readers
// give up on such a chunk past 8,000,000 inflated bytes by default and show
// the image without it, so nothing further of it can keep a picture from
// showing; inflating on would let a small upload cost minutes (a deflate
// stream inflates to up to about 1,000 times its size).
const std::uint32_t AncillaryInflateLimit = 8000000;

// Where each pass of Adam7 starts and how far it steps (PNG, section 8.2);
// an image that is not interlaced is the one pass {0, 0, 1, 1}.
struct PassGrid {
  std::uint8_t x0, y0, dx, dy;
};
const PassGrid Adam7[Adam7Passes] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
const PassGrid WholeImage = {0, 0, 1, 1};

// The reduced images the IDAT stream must hold, row by row: the filter
// byte of each row is judged, the rest only counted.
struct RowCount {
  std::uint32_t row_bytes[Adam7Passes];  // per pass, without the filter byte
  std::uint32_t rows[Adam7Passes];       // per pass; 0 for an empty pass
  Int passes;                            // 7, or 1 for an image not interlaced
  Int next_pass;                         // the pass entered when this one runs out
  std::uint32_t rows_left;               // rows of the pass in hand not yet begun
  std::uint32_t in_row;                  // bytes still to come of the row begun
};

// What the data of the chunk in hand still holds, and where the file's
// reads stand.
struct ChunkData {
  Stream* stream;
  std::uint32_t left;
};

// One z_stream for the file, in one block with its buffers: the image's
// stream and each compressed ancillary chunk's, each from a fresh reset.
// A chunk can only stand before the IDAT run or after it, and the image's
// stream is judged whole when the run ends, so the two never overlap.
struct Inflater {
  z_stream z;
  bool ended;               // Z_STREAM_END met
  std::uint32_t allowance;  // what an ancillary stream may still inflate to
  std::uint8_t input[InputCapacity];
  std::uint8_t output[OutputCapacity];
};

std::uint32_t be32(const std::uint8_t* bytes) {
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
         (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

// zlib's memory through the program's own blocks, so that the inflate
// state and window follow its limits (a pixvet block is at most 0xFFF0
// bytes; zlib asks for about 7 KiB and 32 KiB).
voidpf zlib_allocate(voidpf, uInt items, uInt size) {
  if (size == 0 || items > MaxBlockSize / size) return Z_NULL;
  return allocate_block(std::int32_t(items * size));
}

void zlib_release(voidpf, voidpf block) { release_block(block); }

// The samples of a pixel times their depth (PNG, section 11.2.2, table
// 11.1); 0 for a pairing no image can have.
std::uint32_t bits_per_pixel(Int depth, Int colour_type) {
  Int channels = 0;
  bool allowed = false;
  switch (colour_type) {
    case 0:
      channels = 1;
      allowed = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case 3:
      channels = 1;
      allowed = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 2:
    case 4:
    case 6:
      channels = colour_type == 2 ? 3 : (colour_type == 4 ? 2 : 4);
      allowed = depth == 8 || depth == 16;
      break;
    default:
      break;
  }
  return allowed ? std::uint32_t(depth) * std::uint32_t(channels) : 0;
}

// The pixels of a pass along one axis: those of size from start, step
// apart.
std::uint32_t pass_extent(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
  if (size <= start) return 0;
  return (size - start - 1) / step + 1;
}

// Lays out the rows of each pass from IHDR's data (PNG, section 11.2.2);
// Passed, or ImpossibleHeader for values no image has or a row or image
// beyond what a count of its bytes can hold. Nothing is allocated by
// these numbers: they are only counted down.
ResultCode lay_out_rows(const std::uint8_t* ihdr, RowCount* count) {
  const std::uint32_t width = be32(ihdr);
  const std::uint32_t height = be32(ihdr + 4);
  const std::uint32_t bits = bits_per_pixel(ihdr[8], ihdr[9]);
  const Int interlace = ihdr[12];
  if (width == 0 || width > MaxChunkLength || height == 0 || height > MaxChunkLength || bits == 0 ||
      interlace > 1) {
    return ImpossibleHeader;
  }
  count->passes = interlace == 1 ? Adam7Passes : 1;
  std::uint32_t total = 0;
  for (Int p = 0; p < count->passes; ++p) {
    const PassGrid grid = interlace == 1 ? Adam7[p] : WholeImage;
    const std::uint32_t columns = pass_extent(width, grid.x0, grid.dx);
    const std::uint32_t rows = pass_extent(height, grid.y0, grid.dy);
    // ceil(columns * bits / 8) in parts, so that no product overflows.
    const std::uint32_t whole = columns / 8;
    if (whole > (MaxCount - 1 - bits) / bits) return ImpossibleHeader;
    const std::uint32_t row_bytes = whole * bits + ((columns % 8) * bits + 7) / 8;
    // An empty pass has no rows, not even filter bytes (PNG, section 8.2).
    count->row_bytes[p] = row_bytes;
    count->rows[p] = (columns == 0) ? 0 : rows;
    if (count->rows[p] == 0) continue;
    if (row_bytes + 1 > (MaxImageBytes - total) / count->rows[p]) return ImpossibleHeader;
    total += (row_bytes + 1) * count->rows[p];
  }
  count->next_pass = 0;
  count->rows_left = 0;
  count->in_row = 0;
  return Passed;
}

// Begins the next row, entering the next pass that has rows when this one
// is done; false when the image has no rows left.
bool begin_row(RowCount* count) {
  while (count->rows_left == 0) {
    if (count->next_pass == count->passes) return false;
    count->rows_left = count->rows[count->next_pass];
    count->in_row = 0;
    ++count->next_pass;
  }
  --count->rows_left;
  count->in_row = count->row_bytes[count->next_pass - 1];
  return true;
}

// Whether every row of every pass has come whole.
bool rows_complete(const RowCount& count) {
  if (count.in_row != 0 || count.rows_left != 0) return false;
  for (Int p = count.next_pass; p < count.passes; ++p) {
    if (count.rows[p] != 0) return false;
  }
  return true;
}

// Counts inflated bytes into the rows; ImageDataDamaged for a filter type
// above 4 or a byte beyond the last row.
ResultCode count_rows(RowCount* count, const std::uint8_t* data, std::uint32_t length) {
  while (length > 0) {
    if (count->in_row > 0) {
      const std::uint32_t take = count->in_row < length ? count->in_row : length;
      count->in_row -= take;
      data += take;
      length -= take;
      continue;
    }
    if (!begin_row(count)) return ImageDataDamaged;
    if (*data > MaxFilterType) return ImageDataDamaged;
    ++data;
    --length;
  }
  return Passed;
}

ResultCode start_stream(Inflater* inflater) {
  inflater->ended = false;
  inflater->allowance = AncillaryInflateLimit;
  if (inflateReset(&inflater->z) != Z_OK) return ImageDataDamaged;
  return Passed;
}

// Inflates length bytes of the input buffer, the rows counted when count
// is given. Damaged: a zlib header, block or Adler-32 that zlib rejects
// (PNG, section 10.1: no preset dictionary), or a byte after the stream's
// end.
ResultCode inflate_input(Inflater* inflater, std::uint32_t length, RowCount* count) {
  if (length == 0) return Passed;
  if (inflater->ended) return ImageDataDamaged;
  z_stream* z = &inflater->z;
  z->next_in = inflater->input;
  z->avail_in = uInt(length);
  for (;;) {
    z->next_out = inflater->output;
    z->avail_out = uInt(OutputCapacity);
    int code = inflate(z, Z_NO_FLUSH);
    const std::uint32_t produced = OutputCapacity - std::uint32_t(z->avail_out);
    if (count != nullptr && produced > 0) {
      ResultCode rows = count_rows(count, inflater->output, produced);
      if (rows != Passed) return rows;
    }
    if (count == nullptr) {
      inflater->allowance -= produced < inflater->allowance ? produced : inflater->allowance;
      if (inflater->allowance == 0) return Passed;
    }
    if (code == Z_STREAM_END) {
      inflater->ended = true;
      return z->avail_in == 0 ? Passed : ImageDataDamaged;
    }
    // Z_BUF_ERROR: nothing more to do until the next input.
    if (code == Z_BUF_ERROR && z->avail_in == 0) return Passed;
    if (code != Z_OK) return ImageDataDamaged;
    if (z->avail_in == 0 && z->avail_out != 0) return Passed;
  }
}

// Feeds the rest of the chunk's data to the stream in hand, piece by
// piece; PrematureEnd when the file ends first.
ResultCode inflate_chunk_data(ChunkData* data, Inflater* inflater, RowCount* count) {
  while (data->left > 0) {
    const std::int32_t want =
        data->left < std::uint32_t(InputCapacity) ? std::int32_t(data->left) : InputCapacity;
    if (stream_read(data->stream, inflater->input, want) != want) return PrematureEnd;
    data->left -= std::uint32_t(want);
    ResultCode result = inflate_input(inflater, std::uint32_t(want), count);
    if (result != Passed) return result;
    if (count == nullptr && inflater->allowance == 0) return Passed;
  }
  return Passed;
}

// Passes over the chunk's data up to and including a zero, within limit
// bytes; Passed, ImageDataDamaged when none is there, PrematureEnd when
// the file ends first.
ResultCode pass_to_zero(ChunkData* data, std::uint32_t limit) {
  for (std::uint32_t read = 0; read < limit && data->left > 0; ++read) {
    Int byte = stream_getc(data->stream);
    if (byte == StreamEof) return PrematureEnd;
    --data->left;
    if (byte == 0) return Passed;
  }
  return ImageDataDamaged;
}

// The chunk's next byte in *byte; as pass_to_zero.
ResultCode take_byte(ChunkData* data, Int* byte) {
  if (data->left == 0) return ImageDataDamaged;
  *byte = stream_getc(data->stream);
  if (*byte == StreamEof) return PrematureEnd;
  --data->left;
  return Passed;
}

// iCCP, zTXt and iTXt (PNG, sections 11.3.3.3, 11.3.4.4, 11.3.4.5): the
// fields before the compressed part passed, then that part inflated whole
// with compression method 0; an iTXt whose flag is 0 holds no stream.
// The inflated bytes are thrown away; past AncillaryInflateLimit of them
// the rest of the chunk is passed over unjudged.
ResultCode inflate_ancillary(ChunkData* data, const PngChunkHead& head, Inflater* inflater) {
  const bool itxt = std::strcmp(head.type, "iTXt") == 0;
  ResultCode result = pass_to_zero(data, std::uint32_t(KeywordLimit));
  Int flag = 1;
  if (result == Passed && itxt) result = take_byte(data, &flag);
  Int method = 0;
  if (result == Passed) result = take_byte(data, &method);
  if (result != Passed) return result;
  if (itxt) {
    if (flag == 0) return Passed;
    if (flag != 1) return ImageDataDamaged;
    // The language tag and the translated keyword, of no fixed length.
    result = pass_to_zero(data, data->left);
    if (result == Passed) result = pass_to_zero(data, data->left);
    if (result != Passed) return result;
  }
  if (method != 0) return ImageDataDamaged;
  result = start_stream(inflater);
  if (result == Passed) result = inflate_chunk_data(data, inflater, nullptr);
  if (result == Passed && !inflater->ended && inflater->allowance != 0) result = ImageDataDamaged;
  return result;
}

// The end of the IDAT run: the stream ended, every row there.
ResultCode judge_image_end(const Inflater& inflater, const RowCount& count) {
  return (inflater.ended && rows_complete(count)) ? Passed : ImageDataDamaged;
}

// Walks the chunks from IHDR to IEND, each bounded by image_end.
ResultCode verify_chunks(Stream* stream, std::int32_t image_end, Inflater* inflater) {
  if (stream_seek(stream, PngSignatureBytes, SeekStart) != 0) return PrematureEnd;
  RowCount count = {};
  bool header_seen = false;
  bool in_idat = false;
  bool idat_done = false;
  for (;;) {
    const std::int32_t at = stream_tell(stream);
    PngChunkHead head;
    if (at < 0 || image_end - at < PngChunkHeadBytes + PngCrcBytes ||
        read_png_chunk_head(stream, &head) != 0) {
      return PrematureEnd;
    }
    // The walk passed no chunk longer than this or running past the image.
    if (head.length > MaxChunkLength ||
        head.length > std::uint32_t(image_end - at - PngChunkHeadBytes - PngCrcBytes)) {
      return PrematureEnd;
    }
    ChunkData data = {stream, head.length};
    const bool idat = std::strcmp(head.type, "IDAT") == 0;
    ResultCode result = Passed;
    if (in_idat && !idat) {
      result = judge_image_end(*inflater, count);
      in_idat = false;
      idat_done = true;
    }
    if (result != Passed) return result;
    if (!header_seen) {
      std::uint8_t ihdr[IhdrLength];
      if (std::strcmp(head.type, "IHDR") != 0 || head.length != std::uint32_t(IhdrLength)) {
        return ImpossibleHeader;
      }
      if (stream_read(stream, ihdr, IhdrLength) != IhdrLength) return PrematureEnd;
      data.left = 0;
      result = lay_out_rows(ihdr, &count);
      header_seen = true;
    } else if (idat) {
      // One stream over the whole run, whatever its chunks' sizes (PNG,
      // section 10.1); a second run would only repeat the walk's fault.
      if (idat_done) return ImageDataDamaged;
      if (!in_idat) result = start_stream(inflater);
      in_idat = true;
      if (result == Passed) result = inflate_chunk_data(&data, inflater, &count);
    } else if (std::strcmp(head.type, "IEND") == 0) {
      return idat_done ? Passed : ImageDataDamaged;
    } else if (std::strcmp(head.type, "iCCP") == 0 || std::strcmp(head.type, "zTXt") == 0 ||
               std::strcmp(head.type, "iTXt") == 0) {
      result = inflate_ancillary(&data, head, inflater);
    }
    if (result != Passed) return result;
    // What is left of the data, and the CRC the walk has tested.
    const std::int32_t rest = std::int32_t(data.left) + PngCrcBytes;
    if (stream_skip(stream, rest) != rest) return PrematureEnd;
  }
}

}  // namespace

ResultCode decode_png(Stream* stream, FileRecord* record, const CheckOptions&) {
  // Short of memory the data cannot be shown sound, so the file does not
  // pass.
  Inflater* inflater = static_cast<Inflater*>(allocate_block(std::int32_t(sizeof(Inflater))));
  if (inflater == nullptr) return ImageDataDamaged;
  std::memset(inflater, 0, sizeof *inflater);
  inflater->z.zalloc = zlib_allocate;
  inflater->z.zfree = zlib_release;
  ResultCode result = ImageDataDamaged;
  if (inflateInit(&inflater->z) == Z_OK) {
    result = verify_chunks(stream, end_before_sauce_tail(record), inflater);
    inflateEnd(&inflater->z);
  }
  release_block(inflater);
  return result;
}
