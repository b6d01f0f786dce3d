// (tests/support/webp_data.cpp)
// WebP chunks and files for the tests, built from RFC 9649 field by field.
#include "tests/support/webp_data.h"

#include <gtest/gtest.h>

#include "formats/webp.h"

namespace {

Bytes& le24(Bytes* bytes, std::uint32_t value) {
  return bytes->u8(value).u8(value >> 8).u8(value >> 16);
}

// Bits written least significant first, as the lossless bit reader takes
// them (RFC 9649, section 3).
struct BitWriter {
  std::string bytes;
  unsigned used = 0;  // bits of the last byte
  void put(std::uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      if (used == 0) bytes.push_back('\0');
      if ((value >> i) & 1u) bytes.back() = char(bytes.back() | (1 << used));
      used = (used + 1) % 8;
    }
  }
};

}  // namespace

Bytes webp_chunk(const std::string& fourcc, const std::string& payload, std::int64_t size_field) {
  Bytes chunk;
  chunk.text(fourcc).le32(size_field >= 0 ? std::uint32_t(size_field)
                                          : std::uint32_t(payload.size()));
  chunk.text(payload);
  if (payload.size() % 2 == 1) chunk.u8(0);
  return chunk;
}

Bytes webp_file(const Bytes& chunks, std::int64_t riff_size) {
  Bytes file;
  file.text("RIFF").le32(riff_size >= 0 ? std::uint32_t(riff_size)
                                        : std::uint32_t(4 + chunks.size()));
  return file.text("WEBP").append(chunks);
}

std::string vp8_payload(unsigned width, unsigned height) {
  // Frame tag (RFC 6386, 9.1): key frame, version 0, shown, first
  // partition of 16 bytes; then the start code, width and height.
  const std::uint32_t tag = 0x00 | (1u << 4) | (16u << 5);
  Bytes b;
  b.u8(tag).u8(tag >> 8).u8(tag >> 16);
  b.u8(0x9D).u8(0x01).u8(0x2A).le16(width & 0x3FFF).le16(height & 0x3FFF);
  b.fill(24, 0x55);
  return b.data;
}

std::string vp8l_payload(unsigned width, unsigned height, std::uint32_t argb, bool alpha) {
  BitWriter bits;
  bits.put(0x2F, 8);
  bits.put(width - 1, 14);
  bits.put(height - 1, 14);
  bits.put(alpha ? 1 : 0, 1);
  bits.put(0, 3);  // version
  bits.put(0, 1);  // no transform
  bits.put(0, 1);  // no colour cache
  bits.put(0, 1);  // no meta prefix codes
  // Green, red, blue, alpha, distance: each a simple code of one 8-bit
  // symbol, which takes no bits per pixel.
  const unsigned symbols[5] = {(argb >> 8) & 0xFF, (argb >> 16) & 0xFF, argb & 0xFF,
                               (argb >> 24) & 0xFF, 0};
  for (unsigned symbol : symbols) {
    bits.put(1, 1);  // simple
    bits.put(0, 1);  // one symbol
    bits.put(1, 1);  // of 8 bits
    bits.put(symbol, 8);
  }
  return bits.bytes;
}

Bytes webp_vp8(unsigned width, unsigned height) {
  return webp_chunk("VP8 ", vp8_payload(width, height));
}

Bytes webp_vp8l(unsigned width, unsigned height, std::uint32_t argb) {
  return webp_chunk("VP8L", vp8l_payload(width, height, argb));
}

Bytes webp_vp8x(unsigned flags, std::uint32_t width, std::uint32_t height) {
  Bytes b;
  b.u8(flags).fill(3, 0);
  le24(&b, width - 1);
  le24(&b, height - 1);
  return webp_chunk("VP8X", b.data);
}

Bytes webp_anim() { return webp_chunk("ANIM", Bytes().le32(0xFFFFFFFF).le16(0).data); }

Bytes webp_anmf(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                const Bytes& chunks) {
  Bytes b;
  le24(&b, x / 2);
  le24(&b, y / 2);
  le24(&b, width - 1);
  le24(&b, height - 1);
  le24(&b, 100);
  b.u8(0x00);  // blend, dispose none
  return webp_chunk("ANMF", b.append(chunks).data);
}

Bytes webp_alph(unsigned width, unsigned height, unsigned header) {
  return webp_chunk("ALPH", Bytes().u8(header).fill(std::size_t(width) * height, 0xFF).data);
}

Bytes webp_exif() {
  return webp_chunk("EXIF", Bytes().text("II*").u8(0).le32(8).text("Harbour Street, Oslo").data);
}

Bytes webp_xmp() {
  return webp_chunk("XMP ",
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><dc:creator>A. Person</dc:creator>"
                    "</x:xmpmeta>");
}

Bytes webp_iccp() { return webp_chunk("ICCP", std::string(12, '\x11')); }

Bytes sound_webp(unsigned width, unsigned height) { return webp_file(webp_vp8l(width, height)); }

Bytes extended_webp(const WebpParts& parts, unsigned width, unsigned height) {
  unsigned flags = 0;
  if (parts.icc) flags |= WebpIccFlag;
  if (parts.alpha) flags |= WebpAlphaFlag;
  if (parts.exif) flags |= WebpExifFlag;
  if (parts.xmp) flags |= WebpXmpFlag;
  Bytes chunks = webp_vp8x(flags, width, height);
  if (parts.icc) chunks.append(webp_iccp());
  if (parts.alpha && parts.lossy) chunks.append(webp_alph(width, height));
  chunks.append(parts.lossy ? webp_vp8(width, height) : webp_vp8l(width, height));
  if (parts.exif) chunks.append(webp_exif());
  if (parts.xmp) chunks.append(webp_xmp());
  return webp_file(chunks);
}

Bytes animated_webp(unsigned frames, bool metadata) {
  unsigned flags = WebpAnimationFlag;
  if (metadata) flags |= WebpExifFlag | WebpXmpFlag;
  Bytes chunks = webp_vp8x(flags, 2 * frames, 2).append(webp_anim());
  for (unsigned i = 0; i < frames; ++i) {
    chunks.append(webp_anmf(2 * i, 0, 2, 2, webp_vp8l(2, 2, 0xFF000000u + 0x10101u * i)));
  }
  if (metadata) chunks.append(webp_exif()).append(webp_xmp());
  return webp_file(chunks);
}

std::size_t webp_chunk_at(const Bytes& file, const std::string& fourcc, int nth) {
  // Frames hold chunks of their own after their 16 bytes of header.
  const std::string& d = file.data;
  std::size_t at = 12;
  std::size_t end = d.size();
  std::size_t frame_end = 0;
  while (at + 8 <= end) {
    if (frame_end != 0 && at >= frame_end) frame_end = 0;
    const std::string here = d.substr(at, 4);
    const std::uint32_t size = std::uint32_t(std::uint8_t(d[at + 4])) |
                               (std::uint32_t(std::uint8_t(d[at + 5])) << 8) |
                               (std::uint32_t(std::uint8_t(d[at + 6])) << 16) |
                               (std::uint32_t(std::uint8_t(d[at + 7])) << 24);
    if (here == fourcc && nth-- == 0) return at;
    if (here == "ANMF") {
      frame_end = at + 8 + size + (size & 1);
      at += 8 + 16;
      continue;
    }
    at += 8 + std::size_t(size) + (size & 1);
  }
  ADD_FAILURE() << "no chunk " << fourcc << " in the file";
  return d.size();
}
