// (formats/check.cpp)
// The choice of checker by format, through the format table, and the
// verification of the image data that DECODE_CHECK adds to a sound walk.
#include "formats/check.h"

#include "formats/format_table.h"

ResultCode check_by_format(Stream* stream, FileRecord* record, const CheckOptions& options) {
  const FormatParts* parts = format_parts(record->format);
  if (parts == nullptr) return UnknownFormat;
  ResultCode result = parts->check(stream, record, options);
  // A file that fails its walk keeps the walk's code; -I judges nothing.
  if (result != Passed || !options.decode || options.info_only || parts->decode == nullptr) {
    return result;
  }
  result = parts->decode(stream, record, options);
  // A failed file is not cut.
  if (result != Passed) record->junk_bytes = 0;
  return result;
}
