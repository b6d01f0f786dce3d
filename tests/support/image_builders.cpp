// (tests/support/image_builders.cpp)
// GIF, JPEG, BMP and PNG byte strings for fixtures, and check_bytes.
#include "tests/support/image_builders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/bmp.h"
#include "formats/check.h"
#include "formats/detect.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "vocabulary/codes.h"

// ---------------------------------------------------------------- GIF

Bytes gif_screen(const std::string& version, unsigned width, unsigned height, unsigned packed,
                 unsigned aspect) {
  return Bytes("GIF" + version).le16(width).le16(height).u8(packed).u8(0).u8(aspect);
}

Bytes gif_color_table(unsigned entries) {
  Bytes table;
  for (unsigned i = 0; i < entries; ++i) {
    unsigned grey = entries > 1 ? i * 255 / (entries - 1) : 0;
    table.u8(grey).u8(grey).u8(grey);
  }
  return table;
}

Bytes gif_sub_blocks(const std::string& data) {
  Bytes blocks;
  for (std::size_t at = 0; at < data.size(); at += 255) {
    std::string part = data.substr(at, 255);
    blocks.u8(unsigned(part.size())).text(part);
  }
  return blocks.u8(0);
}

Bytes gif_extension(unsigned label, const std::string& data) {
  return Bytes().u8(0x21).u8(label).append(gif_sub_blocks(data));
}

Bytes gif_graphic_control() { return Bytes().u8(0x21).u8(0xF9).u8(4).u8(0).le16(10).u8(0).u8(0); }

std::string gif_lzw(unsigned min_code_size, const std::vector<unsigned>& pixels) {
  const unsigned clear = 1u << min_code_size;
  const unsigned width = min_code_size + 1;
  // A decoder widens its codes once its table fills; clearing this often
  // keeps every code at the first width, whichever way it counts.
  const unsigned per_clear = clear - 3;
  std::string out;
  std::uint32_t bits = 0;
  unsigned held = 0;
  auto put = [&](unsigned code) {
    bits |= std::uint32_t(code) << held;
    held += width;
    while (held >= 8) {
      out.push_back(char(bits & 0xFF));
      bits >>= 8;
      held -= 8;
    }
  };
  unsigned since_clear = per_clear;
  for (unsigned pixel : pixels) {
    if (since_clear == per_clear) {
      put(clear);
      since_clear = 0;
    }
    put(pixel);
    ++since_clear;
  }
  put(clear + 1);  // end of information
  if (held > 0) out.push_back(char(bits & 0xFF));
  return out;
}

Bytes gif_image_with_data(unsigned left, unsigned top, unsigned width, unsigned height,
                          unsigned packed, unsigned min_code_size, const std::string& data) {
  Bytes image = Bytes().u8(0x2C).le16(left).le16(top).le16(width).le16(height).u8(packed);
  if (packed & 0x80) image.append(gif_color_table(2u << (packed & 0x07)));
  return image.u8(min_code_size).append(gif_sub_blocks(data));
}

Bytes gif_image(unsigned left, unsigned top, unsigned width, unsigned height, unsigned packed) {
  std::vector<unsigned> pixels(std::size_t(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = unsigned(i % 2);
  return gif_image_with_data(left, top, width, height, packed, 2, gif_lzw(2, pixels));
}

Bytes gif_xmp(const std::string& packet) {
  Bytes extension = Bytes().u8(0x21).u8(0xFF).u8(11).text("XMP DataXMP").text(packet).u8(0x01);
  for (unsigned value = 0xFF; value > 0; --value) extension.u8(value);
  return extension.u8(0x00).u8(0x00);
}

Bytes sound_gif(unsigned width, unsigned height) {
  return gif_screen("89a", width, height, GlobalTableOf4)
      .append(gif_color_table(4))
      .append(gif_image(0, 0, width, height))
      .u8(0x3B);
}

// ---------------------------------------------------------------- JPEG

Bytes jpeg_soi() { return Bytes().u8(0xFF).u8(0xD8); }
Bytes jpeg_eoi() { return Bytes().u8(0xFF).u8(0xD9); }

Bytes jpeg_segment(unsigned marker, const std::string& payload) {
  return Bytes().u8(0xFF).u8(marker).be16(unsigned(payload.size() + 2)).text(payload);
}

Bytes jpeg_jfif(unsigned major, unsigned minor) {
  // Identifier, version, units 0, density 1:1, no thumbnail.
  Bytes payload = Bytes("JFIF").u8(0).u8(major).u8(minor).u8(0).be16(1).be16(1).u8(0).u8(0);
  return jpeg_segment(0xE0, payload.data);
}

Bytes jpeg_jfxx() {
  // Extension code 0x13 (RGB thumbnail) of 0 x 0 pixels, padded to the
  // 14 payload bytes below which an APP0 segment is not looked at.
  Bytes payload = Bytes("JFXX").u8(0).u8(0x13).u8(0).u8(0).fill(6, 0);
  return jpeg_segment(0xE0, payload.data);
}

Bytes jpeg_dqt(unsigned id) {
  // A non-zero precision nibble means 16-bit entries.
  return jpeg_segment(0xDB, Bytes().u8(id).fill((id >> 4) != 0 ? 128 : 64, 1).data);
}

Bytes jpeg_sof(unsigned marker, unsigned precision, unsigned height, unsigned width,
               unsigned components) {
  Bytes payload = Bytes().u8(precision).be16(height).be16(width).u8(components);
  for (unsigned c = 1; c <= components; ++c) payload.u8(c).u8(0x11).u8(0);
  return jpeg_segment(marker, payload.data);
}

std::string jpeg_huffman_table(unsigned class_id, const std::vector<unsigned>& counts) {
  Bytes table = Bytes().u8(class_id);
  unsigned total = 0;
  for (unsigned i = 0; i < 16; ++i) {
    unsigned count = i < counts.size() ? counts[i] : 0;
    table.u8(count);
    total += count;
  }
  for (unsigned v = 0; v < total; ++v) table.u8(v);
  return table.data;
}

Bytes jpeg_dht(const std::string& tables, int length) {
  unsigned field = length < 0 ? unsigned(tables.size() + 2) : unsigned(length);
  return Bytes().u8(0xFF).u8(0xC4).be16(field).text(tables);
}

Bytes jpeg_flat_tables() {
  return jpeg_dht(jpeg_huffman_table(0x00, {1}) + jpeg_huffman_table(0x10, {1}));
}

Bytes jpeg_sos(unsigned components, const std::string& scan) {
  Bytes header = Bytes().u8(0xFF).u8(0xDA).be16(6 + 2 * components).u8(components);
  for (unsigned c = 1; c <= components; ++c) header.u8(c).u8(0x00);
  return header.u8(0).u8(63).u8(0).text(scan);
}

Bytes jpeg_comment(const std::string& text) { return jpeg_segment(0xFE, text); }

std::string jpeg_flat_scan(unsigned blocks) {
  // Each block is the DC code "0" (no difference) and the AC code "0"
  // (end of block); the last byte is padded with 1 bits.
  std::string scan;
  unsigned bits = 2 * blocks;
  for (unsigned whole = bits / 8; whole > 0; --whole) scan.push_back('\0');
  if (bits % 8 != 0) scan.push_back(char(0xFF >> (bits % 8)));
  return scan;
}

Bytes sound_jpeg(unsigned width, unsigned height) {
  unsigned blocks = ((width + 7) / 8) * ((height + 7) / 8);
  return jpeg_soi()
      .append(jpeg_jfif(1, 2))
      .append(jpeg_dqt(0))
      .append(jpeg_sof(0xC0, 8, height, width, 1))
      .append(jpeg_flat_tables())
      .append(jpeg_sos(1, jpeg_flat_scan(blocks)))
      .append(jpeg_eoi());
}

Bytes jpeg_exif() {
  // TIFF header "II", 42, IFD0 at 8. IFD0: orientation 1, body serial
  // number (0xA431, ASCII, outside), GPS IFD pointer. Offsets count from
  // the TIFF header.
  const std::uint32_t ifd0 = 8;
  const std::uint32_t ifd0_size = 2 + 3 * 12 + 4;
  const std::uint32_t serial = ifd0 + ifd0_size;  // "SN20261224A\0"
  const std::uint32_t gps = serial + 12;
  const std::uint32_t gps_size = 2 + 4 * 12 + 4;
  const std::uint32_t latitude = gps + gps_size;  // 3 rationals
  const std::uint32_t longitude = latitude + 24;
  auto entry = [](Bytes* b, unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
    b->le16(tag).le16(type).le32(count).le32(value);
  };
  Bytes tiff = Bytes("II").le16(42).le32(ifd0);
  tiff.le16(3);
  entry(&tiff, 0x0112, 3, 1, 1);  // orientation: SHORT, top-left
  entry(&tiff, 0xA431, 2, 12, serial);
  entry(&tiff, 0x8825, 4, 1, gps);
  tiff.le32(0);
  tiff.text("SN20261224A").u8(0);
  tiff.le16(4);
  entry(&tiff, 0x0001, 2, 2, 'N');  // "N\0" fits the value field
  entry(&tiff, 0x0002, 5, 3, latitude);
  entry(&tiff, 0x0003, 2, 2, 'E');
  entry(&tiff, 0x0004, 5, 3, longitude);
  tiff.le32(0);
  for (std::uint32_t part : {52u, 31u, 1234u}) tiff.le32(part).le32(part == 1234u ? 100 : 1);
  for (std::uint32_t part : {13u, 24u, 5678u}) tiff.le32(part).le32(part == 5678u ? 100 : 1);
  return jpeg_segment(0xE1, Bytes("Exif").u8(0).u8(0).append(tiff).data);
}

std::string xmp_packet() {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
         "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:City='Harbor Town'/>"
         "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

Bytes jpeg_xmp() {
  return jpeg_segment(0xE1, Bytes("http://ns.adobe.com/xap/1.0/").u8(0).text(xmp_packet()).data);
}

Bytes jpeg_icc() {
  // Chunk 1 of 1, then the start of a profile header.
  Bytes payload = Bytes("ICC_PROFILE").u8(0).u8(1).u8(1);
  for (unsigned i = 0; i < 128; ++i) payload.u8(i);
  return jpeg_segment(0xE2, payload.data);
}

Bytes jpeg_iptc() {
  const std::string city = "Tallinn";
  const Bytes dataset = Bytes().u8(0x1C).u8(2).u8(90).be16(unsigned(city.size())).text(city);
  // Photoshop's image resource block 0x0404 (IPTC), an empty name, its size.
  return jpeg_segment(0xED, Bytes()
                                .text(std::string("Photoshop 3.0\0", 14))
                                .text("8BIM")
                                .be16(0x0404)
                                .be16(0)
                                .be16(0)
                                .be16(unsigned(dataset.size()))
                                .append(dataset)
                                .data);
}

Bytes jpeg_maker_app0() {
  return jpeg_segment(0xE0, std::string("MKR1\0"
                                        "2026:12:24 18:03 DSC_0042.JPG",
                                        34));
}

Bytes jpeg_adobe() {
  // "Adobe", version 100, flags 0 and 0, transform 1 (YCbCr).
  return jpeg_segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\x01", 12));
}

Bytes exif_jpeg(unsigned width, unsigned height) {
  unsigned blocks = ((width + 7) / 8) * ((height + 7) / 8);
  return jpeg_soi()
      .append(jpeg_exif())
      .append(jpeg_dqt(0))
      .append(jpeg_sof(0xC0, 8, height, width, 1))
      .append(jpeg_flat_tables())
      .append(jpeg_sos(1, jpeg_flat_scan(blocks)))
      .append(jpeg_eoi());
}

// ---------------------------------------------------------------- BMP

Bytes bmp_file(const BmpFields& fields) {
  const bool old_header = fields.header_size == 12;
  const unsigned palette_entries =
      fields.bits <= 8 ? (fields.colors_used > 0 ? unsigned(fields.colors_used) : 1u << fields.bits)
                       : 0;
  const unsigned entry_size = old_header ? 3 : 4;
  const std::uint32_t rows = std::uint32_t(std::abs(fields.height));
  const std::uint32_t row_size = ((std::uint32_t(fields.width) * fields.bits + 31) / 32) * 4;
  // Bit fields: masks for 5-6-5 (16 bits) or 8-8-8-8 (32 bits), inside a
  // header of 52 bytes or more (V4, V5), after a 40-byte one.
  const bool bit_fields = fields.compression == 3 || fields.compression == 6;
  const std::uint32_t masks[4] = {
      fields.bits == 16 ? 0xF800u : 0x00FF0000u, fields.bits == 16 ? 0x07E0u : 0x0000FF00u,
      fields.bits == 16 ? 0x001Fu : 0x000000FFu, fields.bits == 16 ? 0u : 0xFF000000u};
  const unsigned mask_count = !bit_fields ? 0 : fields.compression == 6 ? 4 : 3;
  const unsigned masks_after = fields.header_size == 40 ? mask_count * 4 : 0;
  const std::uint32_t pixel_offset =
      14 + fields.header_size + masks_after + palette_entries * entry_size;
  const std::uint32_t total = pixel_offset + rows * row_size;

  Bytes info = Bytes().le32(fields.header_size);
  if (old_header) {
    info.le16(unsigned(fields.width)).le16(unsigned(fields.height));
    info.le16(std::uint16_t(fields.planes)).le16(fields.bits);
  } else {
    info.le32(std::uint32_t(fields.width)).le32(std::uint32_t(fields.height));
    info.le16(std::uint16_t(fields.planes)).le16(fields.bits);
    info.le32(std::uint32_t(fields.compression)).le32(rows * row_size);
    info.le32(2835).le32(2835);  // 72 dots per inch
    info.le32(std::uint32_t(fields.colors_used)).le32(0);
    if (fields.header_size >= 108) {  // V4, V5: the four masks, then sRGB
      for (std::uint32_t mask : masks) info.le32(bit_fields ? mask : 0);
      info.text("BGRs");
    }
  }
  if (info.size() < fields.header_size) info.fill(fields.header_size - info.size(), 0);
  info = info.prefix(fields.header_size);

  std::uint32_t size_field = fields.file_size < 0 ? total : std::uint32_t(fields.file_size);
  Bytes file = Bytes("BM").le32(size_field).le32(0).le32(pixel_offset).append(info);
  for (unsigned i = 0; masks_after != 0 && i < mask_count; ++i) file.le32(masks[i]);
  for (unsigned i = 0; i < palette_entries; ++i) {
    unsigned grey = palette_entries > 1 ? i * 255 / (palette_entries - 1) : 0;
    file.u8(grey).u8(grey).u8(grey);
    if (!old_header) file.u8(0);
  }
  return file.fill(std::size_t(rows) * row_size, 0);
}

// ---------------------------------------------------------------- PNG

namespace {

Bytes& be32(Bytes& bytes, std::uint32_t value) {
  return bytes.u8(value >> 24).u8((value >> 16) & 0xFF).u8((value >> 8) & 0xFF).u8(value & 0xFF);
}

}  // namespace

unsigned png_channels(unsigned colour_type) {
  switch (colour_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

Bytes png_signature() { return Bytes(std::string("\x89PNG\r\n\x1A\n", 8)); }

std::uint32_t png_crc(const std::string& type_and_data) {
  // Reflected polynomial 0xEDB88320, initial and final XOR all ones.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : type_and_data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

Bytes png_chunk(const std::string& type, const std::string& data, std::uint32_t crc_flip) {
  Bytes chunk;
  be32(chunk, std::uint32_t(data.size())).text(type).text(data);
  return be32(chunk, png_crc(type + data) ^ crc_flip);
}

std::string png_ihdr_data(std::uint32_t width, std::uint32_t height, unsigned depth,
                          unsigned colour_type, unsigned interlace) {
  Bytes data;
  be32(data, width);
  be32(data, height);
  return data.u8(depth).u8(colour_type).u8(0).u8(0).u8(interlace).data;
}

Bytes png_ihdr(std::uint32_t width, std::uint32_t height, unsigned depth, unsigned colour_type,
               unsigned interlace) {
  return png_chunk("IHDR", png_ihdr_data(width, height, depth, colour_type, interlace));
}

Bytes png_plte(unsigned entries) {
  Bytes data;
  for (unsigned i = 0; i < entries; ++i) {
    unsigned grey = entries > 1 ? i * 255 / (entries - 1) : 0;
    data.u8(grey).u8(grey).u8(grey);
  }
  return png_chunk("PLTE", data.data);
}

std::string png_stored_zlib(const std::string& data) {
  Bytes out = Bytes().u8(0x78).u8(0x01);  // deflate, 32K window, no dictionary
  std::size_t at = 0;
  do {
    std::size_t piece = data.size() - at < 65535 ? data.size() - at : 65535;
    bool last = at + piece == data.size();
    out.u8(last ? 1 : 0).le16(unsigned(piece)).le16(unsigned(~piece & 0xFFFF));
    out.text(data.substr(at, piece));
    at += piece;
  } while (at < data.size());
  std::uint32_t a = 1, b = 0;  // Adler-32
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return be32(out, (b << 16) | a).data;
}

Bytes png_idat(std::uint32_t width, std::uint32_t height, unsigned depth, unsigned colour_type) {
  const std::size_t row_bytes = (std::size_t(width) * png_channels(colour_type) * depth + 7) / 8;
  std::string rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    rows.push_back('\0');  // filter type None
    for (std::size_t x = 0; x < row_bytes; ++x) {
      // Indexed samples must stay inside the palette: depth 8 uses two entries.
      unsigned value = colour_type == 3 && depth == 8 ? (x + y) % 2 : unsigned(x * 37 + y * 11);
      rows.push_back(char(value & 0xFF));
    }
  }
  return png_chunk("IDAT", png_stored_zlib(rows));
}

Bytes png_iend() { return png_chunk("IEND", ""); }

Bytes png_text(const std::string& keyword, const std::string& text) {
  return png_chunk("tEXt", keyword + std::string(1, '\0') + text);
}

Bytes png_exif() {
  const std::size_t tiff_at = 4 + 6;  // marker, length, "Exif\0\0"
  return png_chunk("eXIf", jpeg_exif().data.substr(tiff_at));
}

Bytes sound_png(std::uint32_t width, std::uint32_t height, unsigned depth, unsigned colour_type) {
  Bytes file = png_signature().append(png_ihdr(width, height, depth, colour_type));
  if (colour_type == 3) file.append(png_plte(1u << depth));
  return file.append(png_idat(width, height, depth, colour_type)).append(png_iend());
}

// ---------------------------------------------------------------- checking

CheckerSetup::CheckerSetup() : options(), work_buffer_(DiskBufferSize) {
  options.work_buffer = work_buffer_.data();
}

Checked CheckerSetup::check(const Bytes& file) const { return check_bytes(file, options); }

Checked check_bytes(const Bytes& file, const CheckOptions& options) {
  static TempDir directory;
  const std::string path = directory.file("UPLOAD.BIN");
  write_file(path, file.data);

  Checked checked = {};
  checked.record.original_size = std::int32_t(file.size());
  Stream* stream = open_shared(path.c_str(), "rb", DenyWrite);
  if (stream == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return checked;
  }
  checked.format = detect_format(stream, true, options.bmp_modern, true);
  checked.record.format = checked.format;
  checked.result = check_by_format(stream, &checked.record, options);
  if (checked.result == UnknownFormat) checked.result = Passed;
  checked.position = stream_tell(stream);
  stream_close(stream);
  return checked;
}
