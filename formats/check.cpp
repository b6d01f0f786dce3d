// (formats/check.cpp)
// The choice of checker by format.
#include "formats/check.h"

#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/png.h"

ResultCode check_by_format(Stream* stream, FileRecord* record, const CheckOptions& options) {
  switch (record->format) {
    case ImageFormat::GIF87a:
    case ImageFormat::GIF89a:
      return check_gif(stream, record, options);
    case ImageFormat::JPEG:
      return check_jpeg(stream, record, options);
    case ImageFormat::BMP:
      return check_bmp(stream, record, options);
    case ImageFormat::PNG:
      return check_png(stream, record, options);
    default:
      return UnknownFormat;
  }
}
