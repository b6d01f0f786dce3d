// (formats/jpeg_decode.cpp)
// The JPEG verifier of DECODE_CHECK: the frame header's values and the
// tables each scan needs, then the entropy-coded data of every scan decoded
// by libjpeg at 1/8 scale, fed from the program's own stream.
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h wants FILE and size_t declared first
#include <cstring>

#include "formats/jpeg.h"
#include "formats/jpeg_markers.h"
#include "formats/sauce.h"

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

using namespace jpeg;

namespace {

// ---------------------------------------------------------------- header values

const Int TableSlots = 4;       // quantisation and Huffman identifiers 0-3 (T.81 B.2.4)
const Int MaxComponents = 255;  // Nf is one byte (T.81 B.2.2)
const Int FrameHeightAt = 3;    // from the length field: Lf, P, then Y (T.81 B.2.2)

struct FrameValues {
  Int marker;  // the SOFn, 0 before it
  UInt width;
  UInt height;
  Int components;
  std::uint8_t component_id[MaxComponents];
  std::uint8_t quant_table[MaxComponents];
  std::int32_t height_at;  // the file offset of the frame header's Y
};

struct TablesDefined {
  bool quant[TableSlots];
  bool dc[TableSlots];
  bool ac[TableSlots];
};

struct HeaderWalk {
  ResultCode result;
  std::int32_t limit;  // the image's end: no byte from here on is read
  FrameValues frame;
  TablesDefined defined;
  Int scans;
  UInt dnl_height;  // the height a DNL segment after the first scan gives; 0: none
};

// SOF3, SOF7, SOF11, SOF15: no quantisation (T.81 H.1.1).
bool is_lossless(Int marker) { return (marker & 0x03) == 0x03; }
// SOF9 and up: arithmetic coding, whose conditioning has default values
// where no DAC sets it (T.81 B.2.4.3, Annex F), so no table is required.
bool is_arithmetic(Int marker) { return marker >= 0xC9; }
// SOF2, SOF6 (and SOF10, SOF14): progressive DCT (T.81 G.1.1).
bool is_progressive(Int marker) { return (marker & 0x03) == 0x02; }

Int header_byte(Stream* stream, HeaderWalk* walk) {
  if (stream_tell(stream) >= walk->limit) {
    if (walk->result == Passed) walk->result = PrematureEnd;
    return StreamEof;
  }
  Int byte = stream_getc(stream);
  if (byte == StreamEof && walk->result == Passed) walk->result = PrematureEnd;
  return byte;
}

// To the end of a segment whose length said so, never past the image: a
// seek past the end succeeds silently and would leave the stream there.
void seek_within(Stream* stream, std::int32_t at, const HeaderWalk* walk) {
  stream_seek(stream, at < walk->limit ? at : walk->limit, SeekStart);
}

UInt header_be16(Stream* stream, HeaderWalk* walk) {
  Int high = header_byte(stream, walk);
  Int low = header_byte(stream, walk);
  return UInt((high & 0xFF) * 256 + (low & 0xFF));
}

// Frame header (T.81 B.2.2): X of 0 is no image; Y of 0 waits for a DNL.
void read_frame_values(Stream* stream, Int marker, HeaderWalk* walk) {
  FrameValues* frame = &walk->frame;
  std::int32_t start = stream_tell(stream);
  header_be16(stream, walk);
  header_byte(stream, walk);  // sample precision
  frame->marker = marker;
  frame->height_at = start + FrameHeightAt;
  frame->height = header_be16(stream, walk);
  frame->width = header_be16(stream, walk);
  Int components = header_byte(stream, walk);
  frame->components = components < 0 ? 0 : components;
  for (Int i = 0; i < frame->components; ++i) {
    frame->component_id[i] = std::uint8_t(header_byte(stream, walk));
    header_byte(stream, walk);  // sampling factors
    frame->quant_table[i] = std::uint8_t(header_byte(stream, walk));
  }
  if (frame->width == 0 && walk->result == Passed) walk->result = ImpossibleHeader;
}

// DQT (T.81 B.2.4.1) and DHT (T.81 B.2.4.2): which identifiers are defined.
// The walk has already held their lengths to the tables they carry.
void read_table_ids(Stream* stream, Int marker, HeaderWalk* walk) {
  std::int32_t start = stream_tell(stream);
  std::int32_t end = start + std::int32_t(header_be16(stream, walk));
  while (walk->result == Passed && stream_tell(stream) < end) {
    Int id = header_byte(stream, walk);
    if (id < 0) return;
    Int slot = id & 0x03;
    std::int32_t entries = 0;
    if (marker == Dqt) {
      walk->defined.quant[slot] = true;
      entries = (id >> 4) != 0 ? 128 : 64;
    } else {
      if ((id >> 4) == 0)
        walk->defined.dc[slot] = true;
      else
        walk->defined.ac[slot] = true;
      for (Int i = 0; i < 16; ++i) entries += header_byte(stream, walk) & 0xFF;
    }
    if (skip_bytes(stream, entries) != 0) walk->result = PrematureEnd;
  }
  seek_within(stream, end, walk);
}

// Scan header (T.81 B.2.3): each component's quantisation table must be
// defined before its first scan (T.81 B.2.4.1), and the Huffman tables the
// scan codes with before it (T.81 B.2.4.2): DC and AC in a sequential scan;
// in a progressive one DC for a first DC scan, AC for an AC scan and none
// for a DC refinement (T.81 G.2); a lossless scan uses DC tables only
// (T.81 H.2).
void read_scan_header(Stream* stream, HeaderWalk* walk) {
  std::int32_t start = stream_tell(stream);
  UInt length = header_be16(stream, walk);
  Int count = header_byte(stream, walk);
  std::uint8_t selector[MaxComponents];
  std::uint8_t tables[MaxComponents];
  Int in_scan = 0;
  for (Int i = 0; i < count && walk->result == Passed; ++i) {
    selector[in_scan] = std::uint8_t(header_byte(stream, walk));
    tables[in_scan] = std::uint8_t(header_byte(stream, walk));
    ++in_scan;
  }
  Int spectral_start = header_byte(stream, walk);
  header_byte(stream, walk);  // Se
  Int approximation_high = header_byte(stream, walk) >> 4;
  seek_within(stream, start + std::int32_t(length), walk);
  if (walk->result != Passed) return;

  const FrameValues& frame = walk->frame;
  bool lossless = is_lossless(frame.marker);
  bool huffman = !is_arithmetic(frame.marker);
  bool needs_dc = true;
  bool needs_ac = !lossless;
  if (is_progressive(frame.marker)) {
    needs_dc = spectral_start == 0 && approximation_high == 0;
    needs_ac = spectral_start != 0;
  }
  for (Int i = 0; i < in_scan; ++i) {
    Int c = 0;
    while (c < frame.components && frame.component_id[c] != selector[i]) ++c;
    if (c == frame.components) {
      walk->result = ImpossibleHeader;  // a component the frame does not have
      continue;
    }
    Int quant = frame.quant_table[c];
    if (!lossless && (quant >= TableSlots || !walk->defined.quant[quant])) {
      walk->result = ImpossibleHeader;
    }
    Int dc = tables[i] >> 4;
    Int ac = tables[i] & 0x0F;
    if (dc >= TableSlots || ac >= TableSlots) {
      walk->result = ImpossibleHeader;
    } else if (huffman &&
               ((needs_dc && !walk->defined.dc[dc]) || (needs_ac && !walk->defined.ac[ac]))) {
      walk->result = ImpossibleHeader;
    }
  }
}

// Passes over a scan's entropy-coded data to the marker that ends it (T.81
// B.1.1.5), which the segment loop then reads, 0xFF first.
void pass_scan_data(Stream* stream, HeaderWalk* walk) {
  if (pass_entropy_data(stream) != 0) walk->result = PrematureEnd;
}

// The segments again, for what the walk does not keep: the frame's values,
// which tables are defined when each scan starts, and a DNL segment.
ResultCode check_header_values(Stream* stream, HeaderWalk* walk) {
  stream_seek(stream, 2, SeekStart);  // past SOI
  bool after_first_scan = false;
  while (walk->result == Passed) {
    if (stream_tell(stream) >= walk->limit) break;
    Int byte = stream_getc(stream);
    if (byte == StreamEof) break;
    if (byte != MarkerPrefix) continue;  // bytes between segments: the walk's junk
    Int marker = MarkerPrefix;
    while (marker == MarkerPrefix) marker = stream_getc(stream);
    if (marker == StreamEof || marker == Eoi) break;
    bool dnl_counts = after_first_scan && marker == Dnl;
    after_first_scan = false;
    if (stands_alone(marker)) continue;
    if (dnl_counts) {
      // Number of lines (T.81 B.2.5): the height, only right after the
      // first scan.
      std::int32_t start = stream_tell(stream);
      UInt length = header_be16(stream, walk);
      walk->dnl_height = header_be16(stream, walk);
      seek_within(stream, start + std::int32_t(length), walk);
    } else if (is_frame_marker(marker)) {
      read_frame_values(stream, marker, walk);
    } else if (marker == Dqt || marker == Dht) {
      read_table_ids(stream, marker, walk);
    } else if (marker == Sos) {
      read_scan_header(stream, walk);
      if (walk->result == Passed) pass_scan_data(stream, walk);
      after_first_scan = walk->scans == 0;
      ++walk->scans;
    } else {
      UInt length = header_be16(stream, walk);
      if (skip_bytes(stream, std::int32_t(length) - 2) != 0) walk->result = PrematureEnd;
    }
  }
  // The image ending inside the walk is libjpeg's to judge, which reads
  // the same bytes; only the values above are this walk's.
  if (walk->result == PrematureEnd) walk->result = Passed;
  // Y of 0 and no DNL after the first scan (or one that gives 0).
  if (walk->result == Passed && walk->frame.marker != 0 && walk->frame.height == 0 &&
      walk->dnl_height == 0) {
    walk->result = ImpossibleHeader;
  }
  return walk->result;
}

// ---------------------------------------------------------------- libjpeg

// The source manager's buffer, refilled from the stream. libjpeg-turbo decodes
// an MCU on its fast path only while the buffer holds 512 bytes for each of
// its blocks (jdhuff.c): with 4 KiB most MCUs of a 4:2:0 scan took the slow
// one, 19 % of the time in the bit-buffer refill.
const std::int32_t SourceBufferSize = 65536;
// What libjpeg may allocate for one file. A sequential picture needs a
// few rows of the scaled image; a progressive one (or one of several
// scans) holds the coefficients of the whole picture, about 3 bytes a pixel
// in 4:2:0: this takes some 40 megapixels. A larger one is a real photo as
// often as a crafted frame, so it is not judged: it keeps its walk's
// verdict with FileFlag::NotVerified, and no gigabytes are asked for.
const long DecodeMemoryCap = 128L * 1024 * 1024;
// What the jump reports for such a picture; no result code is positive.
const ResultCode NotVerifiable = ResultCode(1);

struct WarningVerdict {
  int code;  // a JWRN_* message code
  ResultCode result;
};

// Which of libjpeg's warnings fail the file; every other warning passes.
// Passing: JWRN_EXTRANEOUS_DATA when the walk found bytes between segments
// (it reports them as junk); JWRN_ADOBE_XFORM (an unknown transform code in
// Adobe's APP14, the data decodes alike); JWRN_JFIF_MAJOR (the walk shows
// the version); JWRN_BOGUS_ICC (raised only by an ICC read, which this
// verifier does not do); JWRN_TOO_MUCH_DATA (a caller's error, not the
// file's).
const WarningVerdict FailingWarnings[] = {
    // A marker met before the scan's last MCU: its data ends early, the
    // rest decodes as zeros (T.81 B.1.1.5).
    {JWRN_HIT_MARKER, ImageDataDamaged},
    // A bit pattern that is no code of the scan's Huffman table (T.81
    // F.2.2.3): damaged data.
    {JWRN_HUFF_BAD_CODE, ImageDataDamaged},
    // An arithmetic decoder that lost its place (T.81 D.2).
    {JWRN_ARITH_BAD_CODE, ImageDataDamaged},
    // A marker where the next RSTn belongs: a restart interval is short or
    // its marker damaged (T.81 E.2.4).
    {JWRN_MUST_RESYNC, ImageDataDamaged},
    // Ss, Se, Ah or Al that a sequential scan cannot have (T.81 B.2.3).
    {JWRN_NOT_SEQUENTIAL, ImageDataDamaged},
    // A progressive scan that refines coefficients not yet begun, or
    // repeats a pass (T.81 G.1.1.1).
    {JWRN_BOGUS_PROGRESSION, ImageDataDamaged},
    // The image's bytes ran out before EOI: our source says so.
    {JWRN_JPEG_EOF, PrematureEnd},
};

struct ErrorVerdict {
  int code;  // a JERR_* message code
  ResultCode result;
};

// libjpeg's errors that are a header value rather than damaged data; every
// other error makes the file ImageDataDamaged (among them a process libjpeg
// does not decode: lossless, hierarchical or 12-bit frames, which no
// board's viewer shows either).
const ErrorVerdict HeaderErrors[] = {
    {JERR_EMPTY_IMAGE, ImpossibleHeader},     // X or Y of 0
    {JERR_NO_QUANT_TABLE, ImpossibleHeader},  // a component's table never defined
    {JERR_NO_HUFF_TABLE, ImpossibleHeader},   // a scan's table never defined
    {JERR_IMAGE_TOO_BIG, ImpossibleHeader},   // beyond 65500 pixels
    {JERR_NO_BACKING_STORE, NotVerifiable},   // more than DecodeMemoryCap
    {JERR_OUT_OF_MEMORY, NotVerifiable},
};

struct DecodeErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  ResultCode result;  // what the jump reports
  bool junk_allowed;  // the walk found bytes between segments
};

struct StreamSource {
  jpeg_source_mgr manager;  // first, as above
  Stream* stream;
  std::int32_t offset;  // of the next byte to read from the stream
  std::int32_t limit;   // the image's end
  std::int32_t height_at;
  UInt dnl_height;  // put in the frame header's Y as it passes; 0: none
  JOCTET buffer[SourceBufferSize];
};

void fail_decode(j_common_ptr cinfo, ResultCode result) {
  DecodeErrors* errors = reinterpret_cast<DecodeErrors*>(cinfo->err);
  errors->result = result;
  std::longjmp(errors->jump, 1);
}

void on_error(j_common_ptr cinfo) {
  ResultCode result = ImageDataDamaged;
  for (const ErrorVerdict& verdict : HeaderErrors) {
    if (verdict.code == cinfo->err->msg_code) result = verdict.result;
  }
  fail_decode(cinfo, result);
}

// Warnings (level -1) by the table; trace messages (0 and up) are dropped.
void on_message(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  DecodeErrors* errors = reinterpret_cast<DecodeErrors*>(cinfo->err);
  Int code = Int(cinfo->err->msg_code);
  if (code == JWRN_EXTRANEOUS_DATA && !errors->junk_allowed) {
    // No junk between segments: the bytes are left over after a scan
    // whose data the decoder finished before it ended.
    fail_decode(cinfo, ImageDataDamaged);
  }
  for (const WarningVerdict& verdict : FailingWarnings) {
    if (verdict.code == code) fail_decode(cinfo, verdict.result);
  }
}

void print_nothing(j_common_ptr) {}

void source_start(j_decompress_ptr) {}

boolean source_fill(j_decompress_ptr cinfo) {
  StreamSource* source = reinterpret_cast<StreamSource*>(cinfo->src);
  std::int32_t want = source->limit - source->offset;
  if (want > SourceBufferSize) want = SourceBufferSize;
  std::int32_t got = want > 0 ? stream_read(source->stream, source->buffer, want) : 0;
  if (got <= 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);  // fails the file: no return
    return FALSE;
  }
  // A height of 0 with a DNL segment: libjpeg takes the DNL's height from
  // the frame header instead (it does not read DNL itself).
  for (Int i = 0; i < 2 && source->dnl_height != 0; ++i) {
    std::int32_t at = source->height_at + i - source->offset;
    if (at >= 0 && at < got)
      source->buffer[at] = JOCTET(i == 0 ? source->dnl_height >> 8 : source->dnl_height & 0xFF);
  }
  source->offset += got;
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = std::size_t(got);
  return TRUE;
}

void source_skip(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* manager = cinfo->src;
  while (count > long(manager->bytes_in_buffer)) {
    count -= long(manager->bytes_in_buffer);
    source_fill(cinfo);
  }
  if (count > 0) {
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= std::size_t(count);
  }
}

void source_term(j_decompress_ptr) {}

// Decodes every scan; a failure jumps back to decode_scans's caller with
// its verdict in errors. No object with a destructor lives here.
void decode_scans(j_decompress_ptr cinfo) {
  jpeg_read_header(cinfo, TRUE);
  // At 1/8 each block's DC coefficient alone makes its pixel, so the
  // inverse DCT is next to nothing, but every bit of every scan is still
  // decoded.
  cinfo->scale_num = 1;
  cinfo->scale_denom = 8;
  cinfo->do_fancy_upsampling = FALSE;
  cinfo->do_block_smoothing = FALSE;
  // Grey from YCbCr leaves out the colour conversion; the chroma is still
  // entropy-decoded with the rest of each MCU.
  if (cinfo->jpeg_color_space == JCS_YCbCr) cinfo->out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(cinfo);
  JDIMENSION row_bytes = cinfo->output_width * JDIMENSION(cinfo->output_components);
  JSAMPARRAY rows = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                row_bytes, JDIMENSION(cinfo->rec_outbuf_height));
  while (cinfo->output_scanline < cinfo->output_height) {
    jpeg_read_scanlines(cinfo, rows, JDIMENSION(cinfo->rec_outbuf_height));
  }
  // A progressive file has had all its scans read before the first row
  // came out; jpeg_finish_decompress reads on to EOI either way.
  jpeg_finish_decompress(cinfo);
}

// The decoder's state, kept by the caller of the function that sets the
// jump, so that nothing the jump returns to has changed in its own frame.
struct DecodeState {
  jpeg_decompress_struct cinfo;
  DecodeErrors errors;
  StreamSource source;
};

ResultCode run_decoder(DecodeState* state) {
  if (setjmp(state->errors.jump) != 0) {
    jpeg_destroy_decompress(&state->cinfo);
    return state->errors.result;
  }
  jpeg_create_decompress(&state->cinfo);
  state->cinfo.mem->max_memory_to_use = DecodeMemoryCap;
  state->cinfo.src = &state->source.manager;
  decode_scans(&state->cinfo);
  jpeg_destroy_decompress(&state->cinfo);
  return Passed;
}

ResultCode decode_entropy_data(Stream* stream, const HeaderWalk& walk, bool junk_allowed) {
  DecodeState state;
  std::memset(&state, 0, sizeof state);
  state.cinfo.err = jpeg_std_error(&state.errors.manager);
  state.errors.manager.error_exit = on_error;
  state.errors.manager.emit_message = on_message;
  state.errors.manager.output_message = print_nothing;
  state.errors.result = Passed;
  state.errors.junk_allowed = junk_allowed;
  StreamSource* source = &state.source;
  source->stream = stream;
  source->offset = 0;
  source->limit = walk.limit;
  source->height_at = walk.frame.height_at;
  source->dnl_height = walk.frame.height == 0 ? walk.dnl_height : 0;
  source->manager.init_source = source_start;
  source->manager.fill_input_buffer = source_fill;
  source->manager.skip_input_data = source_skip;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = source_term;
  stream_seek(stream, 0, SeekStart);
  return run_decoder(&state);
}

}  // namespace

ResultCode decode_jpeg(Stream* stream, FileRecord* record, const CheckOptions&) {
  HeaderWalk walk;
  std::memset(&walk, 0, sizeof walk);
  walk.result = Passed;
  walk.limit = end_before_sauce_tail(record);
  ResultCode result = check_header_values(stream, &walk);
  if (result != Passed) return result;
  result = decode_entropy_data(stream, walk, (record->flags & FileFlag::Junk) != 0);
  if (result != NotVerifiable) return result;
  record->flags |= FileFlag::NotVerified;
  return Passed;
}

bool jpeg_data_decoded() { return true; }
