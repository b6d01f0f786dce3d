// (tests/support/image_builders.h)
// GIF, JPEG, BMP and PNG files built field by field, and a helper that runs a
// built file through detection and its checker.
#ifndef PIXVET_TESTS_SUPPORT_IMAGE_BUILDERS_H_
#define PIXVET_TESTS_SUPPORT_IMAGE_BUILDERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "formats/detect.h"
#include "tests/support/bytes.h"
#include "tests/support/fake_timing.h"
#include "vocabulary/record.h"

// ---------------------------------------------------------------- GIF

// Packed bytes of the screen descriptor: global table flag and size bits.
const unsigned NoGlobalTable = 0x00;
const unsigned GlobalTableOf2 = 0x80;
const unsigned GlobalTableOf4 = 0x81;
const unsigned GlobalTableOf16 = 0x83;
const unsigned GlobalTableOf256 = 0x87;

// Offsets in the 13-byte header and screen descriptor.
const std::size_t GifWidthOffset = 6;
const std::size_t GifPackedOffset = 10;
const std::size_t GifAspectOffset = 12;

// "GIF" + version ("87a", "89a"), width, height, packed, background 0.
Bytes gif_screen(const std::string& version, unsigned width, unsigned height, unsigned packed,
                 unsigned aspect = 0);
// entries RGB triples (a grey ramp).
Bytes gif_color_table(unsigned entries);
// data cut into sub-blocks of at most 255 bytes, then the terminator.
Bytes gif_sub_blocks(const std::string& data);
// 0x21, label, the data as sub-blocks.
Bytes gif_extension(unsigned label, const std::string& data);
// A graphic control extension (0xF9) with its four data bytes.
Bytes gif_graphic_control();
// 0x2C, the descriptor, a local table when packed says so, LZW data that
// a decoder reads as width x height pixels of colour 0 and 1 in turn.
Bytes gif_image(unsigned left, unsigned top, unsigned width, unsigned height, unsigned packed = 0);
// The same with the image data given: minimum code size, then sub-blocks.
Bytes gif_image_with_data(unsigned left, unsigned top, unsigned width, unsigned height,
                          unsigned packed, unsigned min_code_size, const std::string& data);
// LZW codes of pixels (each below 2^min_code_size) with a clear code often
// enough that the code width never grows: valid, if not compact.
std::string gif_lzw(unsigned min_code_size, const std::vector<unsigned>& pixels);

// The XMP application extension: 0x21 0xFF, block size 11, "XMP DataXMP",
// the packet as raw bytes, then the 258-byte magic trailer (0x01, 0xFF down
// to 0x00, and the block terminator).
Bytes gif_xmp(const std::string& packet);
// An XMP packet naming a place, as an editor writes it.
std::string xmp_packet();

// A sound GIF89a of width x height with a global table of 4 colours.
Bytes sound_gif(unsigned width = 4, unsigned height = 2);

// ---------------------------------------------------------------- JPEG

Bytes jpeg_soi();
Bytes jpeg_eoi();
// 0xFF, marker, length (payload + 2), payload.
Bytes jpeg_segment(unsigned marker, const std::string& payload);
// APP0 "JFIF\0" with version major.minor, no thumbnail (length 16).
Bytes jpeg_jfif(unsigned major = 1, unsigned minor = 2);
// APP0 "JFXX\0" with an extension code and no thumbnail data.
Bytes jpeg_jfxx();
// DQT with one table, id the precision and identifier byte, every entry 1.
Bytes jpeg_dqt(unsigned id = 0);
// SOFn header: precision, height, width, then components (id, 1x1, table 0).
Bytes jpeg_sof(unsigned marker, unsigned precision, unsigned height, unsigned width,
               unsigned components);
// One Huffman table (class and id byte, 16 counts, the values 0, 1, 2 ...).
std::string jpeg_huffman_table(unsigned class_id, const std::vector<unsigned>& counts);
// DHT with the given tables; length from their bytes unless given.
Bytes jpeg_dht(const std::string& tables, int length = -1);
// DHT with a DC table (class 0) and an AC table (class 1) of one 1-bit
// code each, for symbol 0: enough to code a flat grey image.
Bytes jpeg_flat_tables();
// SOS header for components (selectors 1.., tables 0), then scan data.
Bytes jpeg_sos(unsigned components, const std::string& scan);
// COM with text.
Bytes jpeg_comment(const std::string& text);
// Scan data of blocks flat grey blocks coded with jpeg_flat_tables.
std::string jpeg_flat_scan(unsigned blocks);

// APP1 "Exif\0\0" with a little-endian TIFF structure: IFD0 holding the
// orientation, a camera serial number and a GPS IFD with latitude and
// longitude (what a phone writes and a board must not publish).
Bytes jpeg_exif();
// APP1 of the XMP namespace identifier and an XMP packet naming a place.
Bytes jpeg_xmp();
// APP2 "ICC_PROFILE\0" with a chunk of profile bytes.
Bytes jpeg_icc();
// APP13 "Photoshop 3.0\0" with an IPTC record naming the city.
Bytes jpeg_iptc();
// A maker's APP0 block ("MKR1\0") with the date and the original file name.
Bytes jpeg_maker_app0();
// APP14 "Adobe" with its colour transform (1, YCbCr).
Bytes jpeg_adobe();

// A sound greyscale baseline JFIF of width x height (multiples of 8),
// decodable: SOI, JFIF 1.02, DQT, SOF0, DHT, SOS, EOI.
Bytes sound_jpeg(unsigned width = 16, unsigned height = 8);
// The same picture as a camera writes it: SOI, the Exif segment instead of
// the JFIF header, DQT, SOF0, DHT, SOS, EOI.
Bytes exif_jpeg(unsigned width = 16, unsigned height = 8);

// ---------------------------------------------------------------- BMP

struct BmpFields {
  std::uint32_t header_size = 40;
  std::int32_t width = 4;
  std::int32_t height = 2;
  std::int16_t planes = 1;
  std::uint16_t bits = 8;
  std::int32_t compression = 0;
  std::int32_t colors_used = 0;
  // The file-size field; -1: the size of the file as built.
  std::int64_t file_size = -1;
};

// File header, information header of fields.header_size bytes (the fields
// that the variant has, the rest zero), a palette for up to 8 bits, and
// rows of pixel data padded to four bytes (height taken as its size).
Bytes bmp_file(const BmpFields& fields);

// ---------------------------------------------------------------- PNG

// The channels of a PNG colour type (PNG, second edition, 6.1): 1, 3, 2 or 4.
unsigned png_channels(unsigned colour_type);

// The eight signature bytes.
Bytes png_signature();
// The CRC-32 of a chunk's type and data, worked out bit by bit here rather
// than by the library the checker uses.
std::uint32_t png_crc(const std::string& type_and_data);
// Length, type, data and CRC; crc_flip is XORed into the CRC (non-zero:
// a wrong one).
Bytes png_chunk(const std::string& type, const std::string& data, std::uint32_t crc_flip = 0);
// The 13 data bytes of IHDR, compression and filter method 0.
std::string png_ihdr_data(std::uint32_t width, std::uint32_t height, unsigned depth,
                          unsigned colour_type, unsigned interlace = 0);
Bytes png_ihdr(std::uint32_t width, std::uint32_t height, unsigned depth, unsigned colour_type,
               unsigned interlace = 0);
// PLTE of entries grey RGB triples.
Bytes png_plte(unsigned entries);
// A zlib stream of stored deflate blocks holding data, which any inflater
// reads back: valid image data without a compressor.
std::string png_stored_zlib(const std::string& data);
// IDAT with the filtered rows (filter type 0) of a width x height image
// whose samples count up, not interlaced.
Bytes png_idat(std::uint32_t width, std::uint32_t height, unsigned depth, unsigned colour_type);
Bytes png_iend();
// A tEXt chunk: keyword, zero, text.
Bytes png_text(const std::string& keyword, const std::string& text);

// eXIf with the TIFF structure of jpeg_exif().
Bytes png_exif();

// A sound, decodable PNG: signature, IHDR, PLTE for colour type 3 (of
// 2^depth entries), one IDAT, IEND.
Bytes sound_png(std::uint32_t width = 4, std::uint32_t height = 2, unsigned depth = 8,
                unsigned colour_type = 2);

// ---------------------------------------------------------------- checking

struct Checked {
  ImageFormat format;
  ResultCode result;
  FileRecord record;
  std::int32_t position;  // of the stream after the check
};

// Writes file to a temporary file, opens it "rb", detects the format (a
// PNG and a WebP recognised, as under PNG_CHECK and WEBP_CHECK) and runs the matching checker on a
// fresh record with options; Unknown leaves result 0.
Checked check_bytes(const Bytes& file, const CheckOptions& options);

// What a checker needs: options with nothing switched on and no minimum, a
// 4096-byte work buffer, and fast timing. Tests change the options after it.
class CheckerSetup {
 public:
  CheckerSetup();
  CheckerSetup(const CheckerSetup&) = delete;
  CheckerSetup& operator=(const CheckerSetup&) = delete;

  // check_bytes with these options.
  Checked check(const Bytes& file) const;

  CheckOptions options;

 private:
  FakeTiming timing_;
  std::vector<char> work_buffer_;
};

#endif  // PIXVET_TESTS_SUPPORT_IMAGE_BUILDERS_H_
