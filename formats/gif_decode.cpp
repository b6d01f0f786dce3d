// (formats/gif_decode.cpp)
// The GIF image data verifier of DECODE_CHECK: the blocks walked again and
// each image's LZW codes decoded far enough to count its pixels.
//
// Our own verifier rather than giflib. giflib could read from our stream
// (DGifOpen with a read function) a line at a time, but it allocates its
// state on the C heap, where memory here comes only from allocate_block;
// it stops reading at the last pixel, so it never sees whether the end
// code comes or the codes run long; and pixvet2.exe has no giflib to link.
// One verifier of our own judges alike in all three builds. Judging needs
// no pixel values, only how many pixels each code stands for, so the table
// holds one length per entry and no strings (8 KiB), and the codes are
// read where they lie in the stream's buffer.
//
// Like giflib and the browsers we take any value in the padding bits after
// the end code and skip whatever follows it up to the block terminator: a
// picture that every viewer shows whole is no damaged one.
#include <cstdint>

#include "formats/detect.h"
#include "formats/gif.h"
#include "formats/stream_cursor.h"

namespace {

// Codes are at most 12 bits, so the table has 4096 entries (GIF89a,
// Appendix F); a GIF89a encoder gives 2 to 8 bits of minimum code size,
// 2 even for a 1-bit image (GIF89a, section 22).
const Int MaxCodeBits = 12;
const Int TableSize = 1 << MaxCodeBits;
const Int MinCodeSizeLow = 2;
const Int MinCodeSizeHigh = 8;

// How many pixels each table entry stands for; roots stand for one.
struct LzwTable {
  std::uint16_t length[TableSize];
};

// The decoder between codes: the code width grows as the table fills and a
// clear code resets both (GIF89a, Appendix F).
struct LzwState {
  Int min_code_size;
  Int clear;               // the clear code; end of information is the next
  Int next;                // the next free entry; TableSize when the table is full
  Int width;               // bits of the next code
  std::uint32_t mask;      // (1 << width) - 1
  Int previous;            // the last code, or -1 just after a clear
  std::uint32_t bits;      // unread bits, lowest first
  Int held;                // how many of them
  std::uint32_t pixels;    // counted so far; at most 65535 x 65535 + 4096, within 32 bits
  std::uint32_t expected;  // width x height of the image descriptor
  bool ended;              // the end-of-information code was met
};

void reset_codes(LzwState* state) {
  state->next = Int(state->clear + 2);
  state->width = Int(state->min_code_size + 1);
  state->mask = (std::uint32_t(1) << state->width) - 1;
  state->previous = -1;
}

// Takes the codes out of one sub-block's bytes up to the end-of-information
// code. Passed, or ImageDataDamaged for a code the table does not hold, or
// pixels beyond the image or short of it at the end code.
ResultCode take_codes(LzwState* state, LzwTable* table, const std::uint8_t* data, Int count) {
  // A local copy stays in registers: the table's stores cannot alias it.
  LzwState s = *state;
  for (Int i = 0; i < count; ++i) {
    s.bits |= std::uint32_t(data[i]) << s.held;
    s.held = Int(s.held + 8);
    while (s.held >= s.width) {
      const Int code = Int(s.bits & s.mask);
      s.bits >>= s.width;
      s.held = Int(s.held - s.width);
      if (code == s.clear) {
        reset_codes(&s);
        continue;
      }
      if (code == s.clear + 1) {
        // What follows in the sub-block is padding, as decoders take it.
        state->ended = true;
        // Too few pixels shows at the end code itself.
        return (s.pixels == s.expected) ? Passed : ImageDataDamaged;
      }
      std::uint32_t length = 1;
      if (s.previous < 0) {
        // After a clear only a root can come: nothing to extend yet.
        if (code > s.clear) return ImageDataDamaged;
      } else {
        const std::uint32_t extended = std::uint32_t(table->length[s.previous]) + 1;
        if (code < s.next) {
          length = table->length[code];
        } else if (code == s.next) {
          length = extended;  // the entry this very code defines (KwKwK)
        } else {
          return ImageDataDamaged;
        }
        // A full table takes no more entries and the codes stay 12 bits
        // until a clear comes, if one ever does (the deferred clear).
        if (s.next < TableSize) {
          table->length[s.next] = std::uint16_t(extended);
          s.next = Int(s.next + 1);
          if (s.next == (1 << s.width) && s.width < MaxCodeBits) {
            s.width = Int(s.width + 1);
            s.mask = (std::uint32_t(1) << s.width) - 1;
          }
        }
      }
      s.pixels += length;
      if (s.pixels > s.expected) return ImageDataDamaged;  // runs long
      s.previous = code;
    }
  }
  *state = s;
  return Passed;
}

// Table Based Image Data (GIF89a, section 22) from its minimum code size
// to its block terminator: Passed, ImpossibleHeader for a minimum code size
// outside 2 to 8, ImageDataDamaged for codes that do not decode to exactly
// expected pixels ending in the end-of-information code, PrematureEnd when
// the file ends first.
ResultCode decode_image_data(Stream* stream, std::uint32_t expected, LzwTable* table) {
  const Int min_code_size = stream_getc(stream);
  if (min_code_size == StreamEof) return PrematureEnd;
  if (min_code_size < MinCodeSizeLow || min_code_size > MinCodeSizeHigh) return ImpossibleHeader;

  LzwState state = {};
  state.min_code_size = min_code_size;
  state.clear = Int(1 << min_code_size);
  state.expected = expected;
  reset_codes(&state);
  for (Int root = 0; root < state.clear; ++root) table->length[root] = 1;

  std::uint8_t copy[GifSubBlockMax];
  StreamCursor cursor = take_cursor(stream);
  ResultCode result = Passed;
  while (result == Passed) {
    const Int count = cursor_getc(&cursor);
    if (count == StreamEof) {
      result = PrematureEnd;
      break;
    }
    // The end code must come before the block terminator; decoders skip
    // what follows it up to the terminator.
    if (count == 0) {
      if (!state.ended) result = ImageDataDamaged;
      break;
    }
    if (state.ended) {
      if (cursor_buffered(&cursor) >= count) {
        cursor.next += count;
        continue;
      }
      release_cursor(&cursor);
      if (stream_skip(stream, count) != count) return PrematureEnd;
      cursor = take_cursor(stream);
      continue;
    }
    const std::uint8_t* data = cursor.next;
    if (cursor_buffered(&cursor) >= count) {  // the usual case: where it lies
      cursor.next += count;
    } else {  // across a refill
      for (Int i = 0; i < count; ++i) {
        const Int byte = cursor_getc(&cursor);
        if (byte == StreamEof) {
          release_cursor(&cursor);
          return PrematureEnd;
        }
        copy[i] = std::uint8_t(byte);
      }
      data = copy;
    }
    result = take_codes(&state, table, data, count);
  }
  release_cursor(&cursor);
  return result;
}

}  // namespace

ResultCode decode_gif(Stream* stream, FileRecord*, const CheckOptions&) {
  std::uint8_t screen[GifScreenBytes] = {};
  if (read_head(stream, screen, GifScreenBytes) < GifScreenBytes) return PrematureEnd;
  // Global Color Table (GIF89a, section 19).
  if ((screen[10] & 0x80) != 0) {
    if (skip_bytes(stream, 3 * (std::int32_t(1) << ((screen[10] & 0x07) + 1))) != 0) {
      return PrematureEnd;
    }
  }

  LzwTable table;  // 8 KiB, filled per image as its codes define entries
  ResultCode result = Passed;
  while (result == Passed) {
    // The walk passed, so the blocks are where it found them; its stray
    // bytes between blocks are passed over as it passed over them.
    const Int introducer = stream_getc(stream);
    if (introducer == StreamEof || introducer == GifTrailer) break;
    if (introducer == GifExtensionIntroducer) {
      stream_getc(stream);  // the label
      skip_sub_blocks(stream, &result);
    } else if (introducer == GifImageSeparator) {
      // Image Descriptor (GIF89a, section 20): the size the data must fill,
      // and the local colour table before the data.
      std::uint8_t descriptor[GifDescriptorBytes] = {};
      if (stream_read(stream, descriptor, GifDescriptorBytes) != GifDescriptorBytes) {
        return PrematureEnd;
      }
      const std::uint32_t expected =
          std::uint32_t(le16_at(descriptor + 4)) * le16_at(descriptor + 6);
      const Int packed = descriptor[8];
      if ((packed & 0x80) != 0 &&
          skip_bytes(stream, 3 * (std::int32_t(1) << ((packed & 0x07) + 1))) != 0) {
        return PrematureEnd;
      }
      // An interlaced image holds the same rows in another order: only
      // the count is judged.
      result = decode_image_data(stream, expected, &table);
    }
  }
  return result;
}
