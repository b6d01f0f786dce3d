// (variables/expand.cpp)
// @-variable expansion: each name matched exactly at an "@", its value
// written in its place, the whole built beside the text and copied back.
#include "variables/expand.h"

#include <cstdio>
#include <cstring>

#include "vocabulary/codes.h"
#include "vocabulary/messages.h"

namespace {

// The names in the order they are tried at an "@"; matched exactly.
enum Variable : Int {
  BoardName,
  SysDate,
  SysTime,
  SysopName,
  Version,
  FileName,
  Format,
  OriginalSize,
  NewSize,
  Width,
  Height,
  Colors,
  ColorsText,
  Compression,
  SauceTitle,  // the SAUCE names last: variables only under SAUCE
  SauceAuthor,
  SauceGroup,
  SauceDate,
  VariableCount,
};

const char* const VariableNames[VariableCount] = {
    "@BOARDNAME@", "@SYSDATE@", "@SYSTIME@",     "@SYSOPNAME@",    "@VERSION@",     "@FILENAME@",
    "@FORMAT@",    "@OSIZE@",   "@NSIZE@",       "@WID@",          "@HGT@",         "@COL@",
    "@SCOL@",      "@COMP@",    "@SAUCE_TITLE@", "@SAUCE_AUTHOR@", "@SAUCE_GROUP@", "@SAUCE_DATE@",
};

const Int NumberTextSize = 12;  // "-2147483648" and its terminator

// The value of variable for record; numbers are formatted into number.
const char* variable_value(const VariableValues& values, Int variable, const FileRecord* record,
                           char* number, std::int32_t size) {
  switch (variable) {
    case BoardName:
      return values.board_name;
    case SysDate:
      return values.run_date;
    case SysTime:
      return values.run_time;
    case SysopName:
      return values.sysop_name;
    case Version:
      return VersionText;
    case FileName:
      return record->name;
    case Format:
      return format_text(record->format);
    case OriginalSize:
      snprintf(number, size_t(size), "%ld", long(record->original_size));
      return number;
    case NewSize:
      snprintf(number, size_t(size), "%ld", long(record->new_size));
      return number;
    case Width:
      snprintf(number, size_t(size), "%ld", long(record->width));
      return number;
    case Height:
      snprintf(number, size_t(size), "%ld", long(record->height));
      return number;
    case Colors:
      snprintf(number, size_t(size), "%ld", long(record->colors));
      return number;
    case ColorsText:
      return record->colors_text;
    // Empty without a record, as the record's fields are.
    case SauceTitle:
      return record->sauce.title;
    case SauceAuthor:
      return record->sauce.author;
    case SauceGroup:
      return record->sauce.group;
    case SauceDate:
      return record->sauce.date;
    case Compression:
      return (record->flags & FileFlag::GifLite) != 0 ? "GIFLITE" : "None";
    default:
      return "";
  }
}

// The variable whose name starts at text, or VariableCount for none.
// Without SAUCE the SAUCE names stay text, as they always were.
Int match_variable(const char* text, bool sauce) {
  const Int count = sauce ? Int(VariableCount) : Int(SauceTitle);
  for (Int v = 0; v < count; ++v) {
    const char* name = VariableNames[v];
    if (std::strncmp(text, name, std::strlen(name)) == 0) return v;
  }
  return VariableCount;
}

}  // namespace

char* expand_variables(const VariableValues& values, const FileRecord* record, char* text,
                       std::int32_t size) {
  char* output = values.work_buffer;
  if (output == nullptr || size <= 0) return text;
  std::memset(output, 0, size_t(DiskBufferSize));

  // The output is built beside the text and copied back whole, so it must
  // fit both the work buffer and the caller's buffer, terminator included.
  std::int32_t limit = ExpandedTextMax;
  if (size - 1 < limit) limit = size - 1;

  std::int32_t length = 0;
  const char* scan = text;
  while (*scan != 0) {
    Int variable = (*scan == '@') ? match_variable(scan, values.sauce) : Int(VariableCount);
    if (variable == VariableCount) {
      if (length + 1 > limit) break;
      output[length++] = *scan++;
      continue;
    }
    char number[NumberTextSize];
    const char* value = variable_value(values, variable, record, number, sizeof number);
    std::int32_t value_length = std::int32_t(std::strlen(value));
    if (length + value_length > limit) break;
    std::memcpy(output + length, value, size_t(value_length));
    length += value_length;
    scan += std::strlen(VariableNames[variable]);
  }

  if (*scan != 0) {
    error_report(Severity::Warning, "Buffer overrun translating @-variables...translation stopped");
    return text;
  }
  std::memcpy(text, output, size_t(length) + 1);
  return text;
}
