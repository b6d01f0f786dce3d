// (tests/support/webp_data.h)
// WebP files built chunk by chunk: the RIFF container, VP8 and VP8L
// bitstream headers, the extended header, alpha, animation frames and the
// metadata chunks, and where a chunk stands in a built file.
#ifndef PIXVET_TESTS_SUPPORT_WEBP_DATA_H_
#define PIXVET_TESTS_SUPPORT_WEBP_DATA_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/bytes.h"

// FourCC, little-endian size, payload, and a zero pad byte after an odd
// size. size_field, when not -1, is written instead of the payload's size.
Bytes webp_chunk(const std::string& fourcc, const std::string& payload,
                 std::int64_t size_field = -1);
// "RIFF", the size of "WEBP" and chunks (or riff_size when not -1), "WEBP",
// then the chunks.
Bytes webp_file(const Bytes& chunks, std::int64_t riff_size = -1);

// A VP8 payload: the frame tag of a key frame, the start code, 14-bit width
// and height, then filler bytes. Its header is sound, its data is not
// decodable.
std::string vp8_payload(unsigned width, unsigned height);
// A decodable VP8L payload: the header, no transform, no colour cache, and
// five one-symbol prefix codes, so that every pixel is argb in no bits.
std::string vp8l_payload(unsigned width, unsigned height, std::uint32_t argb = 0xFF2050A0u,
                         bool alpha = false);
Bytes webp_vp8(unsigned width, unsigned height);
Bytes webp_vp8l(unsigned width, unsigned height, std::uint32_t argb = 0xFF2050A0u);

// VP8X with flags (WebpIccFlag ... of formats/webp.h) and the canvas size.
Bytes webp_vp8x(unsigned flags, std::uint32_t width, std::uint32_t height);
// ANIM: background colour and loop count 0.
Bytes webp_anim();
// ANMF: the frame at x, y (even) of width x height, 100 ms, its chunks.
Bytes webp_anmf(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                const Bytes& chunks);
// ALPH with raw (uncompressed) alpha of width x height, all opaque.
Bytes webp_alph(unsigned width, unsigned height, unsigned header = 0);
// EXIF with a little-endian TIFF header and the text of a place; XMP with a
// packet naming a person; ICCP with profile bytes.
Bytes webp_exif();
Bytes webp_xmp();
Bytes webp_iccp();

// A sound simple lossless file of width x height, decodable.
Bytes sound_webp(unsigned width = 4, unsigned height = 2);
// A sound extended still image: VP8X with the flags of what it holds,
// ICCP, ALPH, the bitstream (lossy, or a decodable lossless one), EXIF, XMP.
struct WebpParts {
  bool icc = false;
  bool alpha = false;
  bool lossy = false;
  bool exif = false;
  bool xmp = false;
};
Bytes extended_webp(const WebpParts& parts, unsigned width = 4, unsigned height = 2);
// A sound animation of frames lossless frames of 2 x 2 across a canvas of
// 2 * frames x 2, with EXIF and XMP when asked.
Bytes animated_webp(unsigned frames = 3, bool metadata = false);

// Where the chunk of fourcc starts (its FourCC), the nth of them counted
// from 0, at the top level or inside a frame. Not found: fails the test and
// gives the file's size.
std::size_t webp_chunk_at(const Bytes& file, const std::string& fourcc, int nth = 0);

#endif  // PIXVET_TESTS_SUPPORT_WEBP_DATA_H_
