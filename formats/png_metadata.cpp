// (formats/png_metadata.cpp)
// Copying a PNG without the chunks that carry Exif, XMP or IPTC data: a
// walk chunk by chunk that copies every other byte as it stands, CRCs
// included, and leaves the "Comment" chunks out in the same pass when a
// comment rewrite asks.
#include <cstdint>
#include <cstring>

#include "formats/png.h"

namespace {

const Int KeywordRead = 80;  // a keyword's 1 to 79 bytes and its zero (PNG, section 11.3.4.1)

// The text chunks that carry metadata, by keyword (compared whole, with
// the zero that ends it; PNG keywords are case-sensitive): XMP in iTXt, as
// the XMP specification, part 3, stores it in a PNG; and the raw profiles,
// Exif, IPTC, XMP, Photoshop's image resources and a JPEG's APP1 segment
// written out in hexadecimal, in any text chunk.
struct MetadataText {
  const char* type;  // none: tEXt, zTXt or iTXt
  const char* keyword;
};
const MetadataText MetadataTexts[] = {
    {"iTXt", "XML:com.adobe.xmp"},      {nullptr, "Raw profile type exif"},
    {nullptr, "Raw profile type iptc"}, {nullptr, "Raw profile type xmp"},
    {nullptr, "Raw profile type 8bim"}, {nullptr, "Raw profile type APP1"},
};

bool keyword_is(const std::uint8_t* data, std::int32_t got, const char* keyword) {
  const std::int32_t length = std::int32_t(std::strlen(keyword));
  return got > length && std::memcmp(data, keyword, std::size_t(length)) == 0 && data[length] == 0;
}

// Whether the chunk of head, whose data begins with the got bytes of data,
// carries metadata.
bool is_metadata(const PngChunkHead& head, const std::uint8_t* data, std::int32_t got) {
  // eXIf: the Exif data itself (PNG extensions 1.5.0, section 3.7).
  if (std::strcmp(head.type, "eXIf") == 0) return true;
  if (!is_text_chunk(head)) return false;
  for (const MetadataText& text : MetadataTexts) {
    if ((text.type == nullptr || std::strcmp(head.type, text.type) == 0) &&
        keyword_is(data, got, text.keyword)) {
      return true;
    }
  }
  return false;
}

// The chunks from the source's position up to IEND, then the rest of the
// file as it stands; 0 or MetadataDamaged.
std::int32_t walk(BlockCopy* copy, PngLeftOut left_out, std::int32_t* removed) {
  Stream* source = copy->source;
  for (;;) {
    // The end of the file between two chunks ends the copy, as it ends the
    // walk of a file without IEND.
    if (stream_getc(source) == StreamEof) return 0;
    if (stream_seek(source, -1, SeekCurrent) != 0) return MetadataDamaged;
    PngChunkHead head;
    if (read_png_chunk_head(source, &head) != 0) return MetadataDamaged;
    if (head.length > PngMaxLength) return MetadataDamaged;
    std::uint8_t keyword[KeywordRead];
    std::int32_t got = 0;
    if (is_text_chunk(head)) {
      got = (head.length < std::uint32_t(KeywordRead)) ? std::int32_t(head.length) : KeywordRead;
      if (stream_read(source, keyword, got) != got) return MetadataDamaged;
    }
    const bool metadata = left_out.metadata && is_metadata(head, keyword, got);
    const bool comment =
        left_out.comments && is_text_chunk(head) &&
        is_comment_keyword(keyword, (got < PngKeywordRead) ? got : Int(PngKeywordRead));
    const bool keep = !metadata && !comment;
    if (keep) {
      std::uint8_t raw[PngChunkHeadBytes] = {
          std::uint8_t(head.length >> 24), std::uint8_t(head.length >> 16),
          std::uint8_t(head.length >> 8), std::uint8_t(head.length)};
      std::memcpy(raw + 4, head.type, 4);
      copy_out(copy, raw, PngChunkHeadBytes);
      copy_out(copy, keyword, got);
    }
    if (!pass_bytes(copy, std::int32_t(head.length) - got, keep) ||
        !pass_bytes(copy, PngCrcBytes, keep)) {
      return MetadataDamaged;
    }
    if (metadata) ++*removed;
    if (std::strcmp(head.type, "IEND") == 0) {
      pass_bytes(copy, -1, true);  // what follows it is no chunk of the image
      return 0;
    }
  }
}

}  // namespace

std::int32_t copy_png_chunks(Stream* source, Stream* target, PngLeftOut left_out, char* buffer) {
  BlockCopy copy = {source, target, buffer, 0, false};
  std::int32_t removed = 0;
  std::int32_t code = walk(&copy, left_out, &removed);
  return finish_copy(&copy, code, removed);
}

std::int32_t copy_png_without_metadata(Stream* source, Stream* target, MetadataScope,
                                       char* buffer) {
  if (stream_seek(source, 0, SeekStart) != 0) return MetadataCopyFailed;
  char signature[PngSignatureBytes];
  if (stream_read(source, signature, PngSignatureBytes) != PngSignatureBytes ||
      std::memcmp(signature, PngSignature, std::size_t(PngSignatureBytes)) != 0) {
    return stream_error(source) != 0 ? MetadataCopyFailed : MetadataDamaged;
  }
  if (target != nullptr &&
      stream_write(target, signature, PngSignatureBytes) != PngSignatureBytes) {
    return MetadataCopyFailed;
  }
  return copy_png_chunks(source, target, PngLeftOut{true, false}, buffer);
}
