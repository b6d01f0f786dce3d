// (formats/check.cpp)
// The choice of checker by format, through the format table.
#include "formats/check.h"

#include "formats/format_table.h"

ResultCode check_by_format(Stream* stream, FileRecord* record, const CheckOptions& options) {
  const FormatParts* parts = format_parts(record->format);
  if (parts == nullptr) return UnknownFormat;
  return parts->check(stream, record, options);
}
