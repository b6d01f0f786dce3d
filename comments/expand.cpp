// (comments/expand.cpp)
// @-variable expansion for comment templates and information formats, and
// the loading of the two comment template files at start-up.
#include "comments/expand.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "platform/platform.h"
#include "report/report.h"
#include "run/pipeline.h"
#include "run/run_state.h"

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
  VariableCount,
};

const char* const VariableNames[VariableCount] = {
    "@BOARDNAME@", "@SYSDATE@", "@SYSTIME@", "@SYSOPNAME@", "@VERSION@", "@FILENAME@", "@FORMAT@",
    "@OSIZE@",     "@NSIZE@",   "@WID@",     "@HGT@",       "@COL@",     "@SCOL@",     "@COMP@",
};

const Int NumberTextSize = 12;  // "-2147483648" and its terminator

// The value of variable for record; numbers are formatted into number.
const char* variable_value(Int variable, const FileRecord* record, char* number,
                           std::int32_t size) {
  switch (variable) {
    case BoardName:
      return board_name();
    case SysDate:
      return run_state.run_date;
    case SysTime:
      return run_state.run_time;
    case SysopName:
      return sysop_name();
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
    default:
      return (record->flags & GifLite) != 0 ? "GIFLITE" : "None";
  }
}

// The variable whose name starts at text, or VariableCount for none.
Int match_variable(const char* text) {
  for (Int v = 0; v < VariableCount; ++v) {
    const char* name = VariableNames[v];
    if (std::strncmp(text, name, std::strlen(name)) == 0) return v;
  }
  return VariableCount;
}

}  // namespace

char* expand_variables(const FileRecord* record, char* text, std::int32_t size) {
  char* output = run_state.disk_buffer;
  if (output == nullptr || size <= 0) return text;
  std::memset(output, 0, size_t(DiskBufferSize));

  // The output is built beside the text and copied back whole, so it must
  // fit both disk_buffer and the caller's buffer, terminator included.
  std::int32_t limit = ExpandedTextMax;
  if (size - 1 < limit) limit = size - 1;

  std::int32_t length = 0;
  const char* scan = text;
  while (*scan != 0) {
    Int variable = (*scan == '@') ? match_variable(scan) : Int(VariableCount);
    if (variable == VariableCount) {
      if (length + 1 > limit) break;
      output[length++] = *scan++;
      continue;
    }
    char number[NumberTextSize];
    const char* value = variable_value(variable, record, number, sizeof number);
    std::int32_t value_length = std::int32_t(std::strlen(value));
    if (length + value_length > limit) break;
    std::memcpy(output + length, value, size_t(value_length));
    length += value_length;
    scan += std::strlen(VariableNames[variable]);
  }

  if (*scan != 0) {
    error_report(Warning, "Buffer overrun translating @-variables...translation stopped");
    return text;
  }
  std::memcpy(text, output, size_t(length) + 1);
  return text;
}

const char* board_name() { return run_state.settings.board_name; }

const char* sysop_name() { return run_state.settings.sysop_name; }

namespace {

// Reads the template file at path into template_text, line by line with
// the line ends, cut at TemplateSize - 1 characters. 0, 162 when the file
// cannot be opened, or 110 when it cannot be read to its end.
Int load_template(const char* path, char* template_text) {
  Stream* file = open_with_retry(path, "rt", DenyWrite);
  if (file == nullptr) {
    error_report(Error, "Can't open comment file '%s'", path);
    return ExitTemplateFile;
  }
  std::memset(template_text, 0, size_t(TemplateSize));
  std::int32_t length = 0;
  char line[ConfigLineRead + 1];
  while (stream_gets(line, sizeof line, file) != nullptr) {
    std::int32_t line_length = std::int32_t(std::strlen(line));
    if (length + line_length > TemplateSize - 1) line_length = TemplateSize - 1 - length;
    std::memcpy(template_text + length, line, size_t(line_length));
    length += line_length;
  }
  // A read error ends the lines like the end of the file; a comment cut
  // there would go into every file of the run.
  bool failed = stream_error(file) != 0;
  stream_close(file);
  if (failed) {
    error_report(Error, "Can't read comment file '%s'", path);
    return ExitNoMemory;  // the code of a template the run cannot have
  }
  return 0;
}

}  // namespace

Int load_comment_templates() {
  const Settings& settings = run_state.settings;
  if (settings.gif_cmt_tpl[0] == 0 && settings.jpeg_cmt_tpl[0] == 0) return 0;

  run_state.comment_buffer = static_cast<char*>(allocate_block(CommentBufferSize));
  run_state.gif_template = static_cast<char*>(allocate_block(TemplateSize));
  run_state.jpeg_template = static_cast<char*>(allocate_block(TemplateSize));
  if (run_state.comment_buffer == nullptr || run_state.gif_template == nullptr ||
      run_state.jpeg_template == nullptr) {
    error_report(Error, "Insufficient memory (comment template buffers)");
    return ExitNoMemory;
  }

  if (settings.gif_cmt_tpl[0] != 0) {
    Int code = load_template(settings.gif_cmt_tpl, run_state.gif_template);
    if (code != 0) return code;
  } else {
    release_block(run_state.gif_template);
    run_state.gif_template = nullptr;
  }
  if (settings.jpeg_cmt_tpl[0] != 0) {
    Int code = load_template(settings.jpeg_cmt_tpl, run_state.jpeg_template);
    if (code != 0) return code;
  } else {
    release_block(run_state.jpeg_template);
    run_state.jpeg_template = nullptr;
  }
  return 0;
}
