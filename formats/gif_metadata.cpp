// (formats/gif_metadata.cpp)
// Copying a GIF without its XMP application extension: a walk block by
// block, as the checker walks, that copies every other byte as it stands.
#include <cstdint>
#include <cstring>

#include "formats/gif.h"

namespace {

// The application identifier and authentication code of XMP (XMP
// Specification, part 3, 1.1.2): the packet follows as raw bytes, and its
// 258-byte magic trailer (0x01, 0xFF, 0xFE ... 0x01, 0x00, and the block
// terminator) makes a reader that takes it for sub-blocks end where the
// extension ends, which is how this walk, like the checker's, finds its
// end.
const char XmpApplication[] = "XMP DataXMP";
const Int ApplicationBlockBytes = 11;

// Copies or passes over data sub-blocks up to and including the
// terminator; false when the file ends first.
bool pass_sub_blocks(BlockCopy* copy, bool keep) {
  for (;;) {
    Int count = stream_getc(copy->source);
    if (count == StreamEof) return false;
    if (keep) copy_out_byte(copy, count);
    if (count == 0) return true;
    if (!pass_bytes(copy, count, keep)) return false;
  }
}

// An extension after its introducer (GIF89a, sections 23 to 26): the XMP
// application extension left out whole, any other copied.
std::int32_t walk_extension(BlockCopy* copy, std::int32_t* removed) {
  Stream* source = copy->source;
  Int label = stream_getc(source);
  if (label == StreamEof) return MetadataDamaged;
  std::uint8_t head[1 + ApplicationBlockBytes];  // the block size and the identifier
  std::int32_t got = 0;
  if (label == GifApplicationLabel) got = stream_read(source, head, sizeof head);
  if (got == std::int32_t(sizeof head) && head[0] == ApplicationBlockBytes &&
      std::memcmp(head + 1, XmpApplication, std::size_t(ApplicationBlockBytes)) == 0) {
    ++*removed;
    return pass_sub_blocks(copy, false) ? 0 : MetadataDamaged;
  }
  // What was read of it is the start of its sub-blocks.
  if (got > 0 && stream_seek(source, -got, SeekCurrent) != 0) return MetadataDamaged;
  copy_out_byte(copy, GifExtensionIntroducer);
  copy_out_byte(copy, label);
  return pass_sub_blocks(copy, true) ? 0 : MetadataDamaged;
}

// An image after its separator: the descriptor (GIF89a, section 20), its
// local colour table, the LZW minimum code size and the image data.
std::int32_t copy_image(BlockCopy* copy) {
  std::uint8_t descriptor[GifDescriptorBytes];
  if (stream_read(copy->source, descriptor, GifDescriptorBytes) != GifDescriptorBytes) {
    return MetadataDamaged;
  }
  copy_out_byte(copy, GifImageSeparator);
  copy_out(copy, descriptor, GifDescriptorBytes);
  if (!pass_bytes(copy, gif_color_table_bytes(descriptor[8]), true) || !pass_bytes(copy, 1, true) ||
      !pass_sub_blocks(copy, true)) {
    return MetadataDamaged;
  }
  return 0;
}

// The blocks from the source's position (the header, screen and global
// table first, when from_start) to limit, or to the trailer and the rest of
// the file as it stands when limit is negative; 0 or MetadataDamaged.
std::int32_t walk(BlockCopy* copy, bool from_start, std::int32_t limit, std::int32_t* removed) {
  Stream* source = copy->source;
  if (from_start) {
    std::uint8_t screen[GifScreenBytes];
    if (stream_read(source, screen, GifScreenBytes) != GifScreenBytes ||
        std::memcmp(screen, "GIF", 3) != 0) {
      return MetadataDamaged;
    }
    copy_out(copy, screen, GifScreenBytes);
    if (!pass_bytes(copy, gif_color_table_bytes(screen[10]), true)) return MetadataDamaged;
  }
  for (;;) {
    if (limit >= 0 && stream_tell(source) >= limit) {
      return stream_tell(source) == limit ? 0 : MetadataDamaged;
    }
    Int introducer = stream_getc(source);
    if (introducer == StreamEof) return 0;
    std::int32_t code = 0;
    if (introducer == GifExtensionIntroducer) {
      code = walk_extension(copy, removed);
    } else if (introducer == GifImageSeparator) {
      code = copy_image(copy);
    } else if (introducer == GifTrailer) {
      // A limit lies before the trailer; what follows it is no block.
      if (limit >= 0) return MetadataDamaged;
      copy_out_byte(copy, introducer);
      pass_bytes(copy, -1, true);
      return 0;
    } else {
      copy_out_byte(copy, introducer);  // a stray byte between blocks stays
    }
    if (code != 0) return code;
  }
}

std::int32_t copy_from_here(Stream* source, Stream* target, bool from_start, std::int32_t limit,
                            char* buffer) {
  BlockCopy copy = {source, target, buffer, 0, false};
  std::int32_t removed = 0;
  std::int32_t code = walk(&copy, from_start, limit, &removed);
  return finish_copy(&copy, code, removed);
}

}  // namespace

std::int32_t copy_gif_without_metadata(Stream* source, Stream* target, MetadataScope,
                                       char* buffer) {
  if (stream_seek(source, 0, SeekStart) != 0) return MetadataCopyFailed;
  return copy_from_here(source, target, true, -1, buffer);
}

std::int32_t copy_gif_part_without_metadata(Stream* source, Stream* target, std::int32_t limit,
                                            char* buffer) {
  return copy_from_here(source, target, false, limit, buffer);
}
