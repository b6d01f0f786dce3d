// (formats/webp_metadata.cpp)
// The WebP metadata strip: the EXIF and XMP chunks of an extended file
// (RFC 9649, section 2.7.1.5) left out of a copy, with the RIFF size and
// the VP8X flags that name them made to match.
#include <cstdint>
#include <cstring>

#include "formats/webp.h"

namespace {

// The VP8X flag that names the chunk of fourcc, when it is metadata; else 0.
std::uint8_t metadata_flag(const std::uint8_t* fourcc) {
  if (std::memcmp(fourcc, "EXIF", 4) == 0) return WebpExifFlag;
  if (std::memcmp(fourcc, "XMP ", 4) == 0) return WebpXmpFlag;
  return 0;
}

// What a walk found: the file's RIFF size, the chunks it left out, their
// bytes and the flags that named them.
struct Found {
  std::uint32_t riff_size;
  std::int32_t chunks;
  std::uint32_t bytes;
  std::uint8_t flags;
};

// One walk over the top-level chunks from the RIFF header to the RIFF
// size's end, the chunks copied or, metadata, passed over; what follows
// the RIFF size is copied as it stands. The copy's header gets
// new_riff_size, its VP8X flags lose clear. 0 or MetadataDamaged.
std::int32_t walk(BlockCopy* copy, std::uint32_t new_riff_size, std::uint8_t clear, Found* found) {
  std::uint8_t riff[WebpRiffHeaderBytes];
  if (read_head(copy->source, riff, WebpRiffHeaderBytes) != WebpRiffHeaderBytes) {
    return MetadataDamaged;
  }
  // RFC 9649, section 2.4: the RIFF size counts from offset 8.
  found->riff_size = le32_at(riff + 4);
  const std::uint64_t riff_end = std::uint64_t(found->riff_size) + 8;
  for (Int i = 0; i < 4; ++i) riff[4 + i] = std::uint8_t(new_riff_size >> (8 * i));
  copy_out(copy, riff, WebpRiffHeaderBytes);
  std::uint64_t at = WebpRiffHeaderBytes;
  while (at < riff_end) {
    std::uint8_t head[WebpChunkHeadBytes];
    if (at + WebpChunkHeadBytes > riff_end ||
        stream_read(copy->source, head, WebpChunkHeadBytes) != WebpChunkHeadBytes) {
      return MetadataDamaged;
    }
    const std::uint32_t size = le32_at(head + 4);
    // A chunk and its pad byte (section 2.3) inside the RIFF size; in a file
    // of less than 2 GiB that is a count a copy can say.
    const std::uint64_t payload = std::uint64_t(size) + (size & 1);
    at += WebpChunkHeadBytes + payload;
    if (at > riff_end || payload > std::uint64_t(INT32_MAX)) return MetadataDamaged;
    const std::uint8_t flag = metadata_flag(head);
    const bool metadata = flag != 0;
    if (metadata) {
      found->chunks += 1;
      found->bytes += std::uint32_t(WebpChunkHeadBytes + payload);
      found->flags = std::uint8_t(found->flags | flag);
    } else {
      copy_out(copy, head, WebpChunkHeadBytes);
    }
    std::int32_t rest = std::int32_t(payload);
    if (!metadata && std::memcmp(head, "VP8X", 4) == 0 && rest > 0) {
      // The flags no longer name what is gone (section 2.7); any other bit
      // stays as it was.
      const Int flags = stream_getc(copy->source);
      if (flags == StreamEof) return MetadataDamaged;
      copy_out_byte(copy, flags & ~Int(clear));
      rest -= 1;
    }
    if (!pass_bytes(copy, rest, !metadata)) return MetadataDamaged;
  }
  pass_bytes(copy, -1, true);
  return 0;
}

}  // namespace

std::int32_t copy_webp_without_metadata(Stream* source, Stream* target, MetadataScope,
                                        char* buffer) {
  // Counted first, also for a copy: the new RIFF size stands before every
  // chunk it counts.
  BlockCopy count = {source, nullptr, buffer, 0, false};
  Found found = {0, 0, 0, 0};
  std::int32_t code = walk(&count, 0, 0, &found);
  code = finish_copy(&count, code, found.chunks);
  if (code < 0 || target == nullptr) return code;
  // The RIFF size loses exactly the chunks left out (section 2.4).
  BlockCopy copy = {source, target, buffer, 0, false};
  Found copied = {0, 0, 0, 0};
  code = walk(&copy, found.riff_size - found.bytes, found.flags, &copied);
  return finish_copy(&copy, code, copied.chunks);
}
