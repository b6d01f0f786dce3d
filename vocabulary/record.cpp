// (vocabulary/record.cpp)
// Texts of the file record's vocabularies and the short colour text.
#include "vocabulary/record.h"

#include <cstdio>

const char* format_text(ImageFormat format) {
  static const char* const texts[] = {"Unknown", "GIF87a", "GIF89a", "JPEG", "BMP", "PNG", "WebP"};
  Int index = Int(format);
  if (index < 0 || index >= ImageFormatCount) return texts[0];
  return texts[index];
}

const char* result_text(ResultCode code) {
  static const struct {
    ResultCode code;
    const char* text;
  } Texts[] = {
      {Passed, "passed"},
      {UnknownFormat, "format not recognised"},
      {BelowMinimum, "below the minimum resolution"},
      {PrematureEnd, "premature end of file"},
      {Gif87aUsesGif89aFields, "GIF87a screen uses GIF89a fields"},
      {GifBadImageDescriptor, "bad image descriptor"},
      {GifNoImage, "no image in file"},
      {GifExtensionIn87a, "GIF89a extension in a GIF87a file"},
      {GifLiteNotAllowed, "GIFLITE compression not allowed"},
      {JpegSecondSoi, "second start-of-image marker"},
      {JpegSecondJfif, "second JFIF header"},
      {JpegJfxxBeforeJfif, "JFIF extension before the JFIF header"},
      {JpegSecondFrame, "second frame header"},
      {JpegBadFrameLength, "frame header length does not match its components"},
      {JpegBadHuffmanTable, "bad Huffman table"},
      {JpegBadLength, "bad segment length or stray restart marker"},
      {JpegScanTooEarly, "scan before the frame header or the JFIF header"},
      {JpegEoiBeforeScan, "end-of-image marker before any scan"},
      {JpegBadQuantTable, "bad quantisation table"},
      {JpegBadRestartInterval, "bad restart interval length"},
      {JpegUnknownMarker, "unknown marker"},
      {BmpBadHeaderSize, "bad information header size"},
      {BmpBadPlanes, "planes not 1"},
      {BmpBadCompression, "unknown compression"},
      {BmpTooManyColors, "more colours used than the bits allow"},
      {PngBadHeader, "bad image header chunk"},
      {PngBadCrc, "chunk CRC mismatch"},
      {PngChunkOrder, "chunk out of order or repeated"},
      {PngUnknownCritical, "unknown critical chunk"},
      {PngNoImageData, "no image data chunk"},
      {PngBadChunk, "bad chunk length or type"},
      {ImageDataDamaged, "image data damaged"},
      {ImpossibleHeader, "header value no image can have"},
      {WebpBadChunk, "bad chunk size"},
      {WebpChunkOrder, "chunk out of order, repeated or missing"},
      {WebpBadExtendedHeader, "extended header disagrees with the chunks"},
      {WebpBadImageHeader, "bad VP8, VP8L or alpha header"},
      {WebpOutsideCanvas, "frame outside the canvas"},
  };
  for (const auto& entry : Texts) {
    if (entry.code == code) return entry.text;
  }
  return "unknown result";
}

const char* bmp_variant_text(Int variant) {
  static const char* const texts[] = {"OS/2 1.x", "Windows", "OS/2 2.x", "Windows V4",
                                      "Windows V5"};
  if (variant < 0 || variant > 4) return "";
  return texts[variant];
}

void variant_text(const FileRecord* record, char* buffer, Int size) {
  if (record->format == ImageFormat::JPEG && record->jpeg_header == ExifHeader) {
    snprintf(buffer, size_t(size), "Exif");
  } else if (record->format == ImageFormat::JPEG && record->jpeg_header == AnyHeader) {
    snprintf(buffer, size_t(size), "-");
  } else if (record->format == ImageFormat::JPEG) {
    snprintf(buffer, size_t(size), "%d.%d", int(record->variant >> 8), int(record->variant & 0xFF));
  } else if (record->format == ImageFormat::BMP) {
    snprintf(buffer, size_t(size), "%s", bmp_variant_text(record->variant));
  } else if (record->format == ImageFormat::WebP) {
    static const char* const webp[] = {"lossy", "lossless", "extended"};
    const bool known = record->variant >= WebpLossy && record->variant <= WebpExtended;
    snprintf(buffer, size_t(size), "%s", known ? webp[record->variant] : "");
  } else if (size > 0) {
    buffer[0] = '\0';
  }
}

void make_colors_text(std::int32_t colors, char* buffer, Int size) {
  if (colors / 1048576 != 0) {
    snprintf(buffer, size_t(size), "%ldM", long(colors / 1048576));
  } else if (colors / 1024 != 0) {
    snprintf(buffer, size_t(size), "%ldK", long(colors / 1024));
  } else {
    snprintf(buffer, size_t(size), "%ld", long(colors));
  }
}
