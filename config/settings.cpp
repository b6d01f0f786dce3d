// (config/settings.cpp)
// Reads the configuration file's keyword lines into the run's settings.
#include "config/settings.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "vocabulary/codes.h"
#include "vocabulary/messages.h"

namespace {

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal text to a number the usual way: white space, a sign, digits up
// to the first non-digit; no digits give 0. Wraps instead of overflowing.
std::int32_t text_to_number(const char* text) {
  while (is_space(*text)) ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + std::uint32_t(*text - '0');
  if (negative) value = 0u - value;
  return std::int32_t(value);
}

// The program's int: a number above 32767 wraps in pixvet, as it did there.
Int text_to_int(const char* text) { return Int(text_to_number(text)); }

// An exit code outside 0-255 reaches the batch file cut to its low byte
// (256 would read as success), so such a value gets its default instead.
Int errorlevel(const char* keyword, const char* value, Int default_level) {
  Int level = text_to_int(value);  // wrapped to 16 bits first in pixvet
  if (level >= 0 && level <= 255) return level;
  error_report(Severity::Warning, "%s %ld is not an errorlevel (0-255), %d used", keyword,
               long(level), int(default_level));
  return default_level;
}

// ERROR_PAUSE: whole seconds 0-60 in digits only; anything else would be a
// guess, so it gets the default pause (and, read for the setting, a warning).
bool read_pause(const char* value, Int* seconds) {
  std::int32_t read = 0;
  const char* p = value;
  while (*p >= '0' && *p <= '9' && read <= MaxPauseSeconds) {
    read = read * 10 + (*p - '0');
    ++p;
  }
  bool valid = p != value && *p == 0 && read <= MaxPauseSeconds;
  *seconds = valid ? Int(read) : DefaultPauseSeconds;
  return valid;
}

Int pause_seconds(const char* value) {
  Int seconds = DefaultPauseSeconds;
  if (read_pause(value, &seconds)) return seconds;
  error_report(Severity::Warning, "ERROR_PAUSE %s is not a pause (0-%d seconds), %d used", value,
               int(MaxPauseSeconds), int(DefaultPauseSeconds));
  return DefaultPauseSeconds;
}

void copy_cut(char* field, std::size_t size, const char* value, bool upper_case) {
  std::size_t i = 0;
  for (; value[i] != 0 && i + 1 < size; ++i)
    field[i] = upper_case ? upper_letter(value[i]) : value[i];
  field[i] = 0;
}

void set_defaults(Settings* settings) {
  std::memset(settings, 0, sizeof *settings);
  settings->sec_desc_col = 32;
  settings->fail_errlev = 1;
  settings->trim_eof = 1;
  settings->sec_desc_char = '|';
  settings->error_pause = DefaultPauseSeconds;
}

bool first_is(const char* value, char letter) { return upper_letter(value[0]) == letter; }

// Stores one keyword's value; 0, or the exit code of a bad minimum line.
Int store_setting(Settings* s, const char* keyword, const char* value) {
  struct MinimumLine {
    const char* keyword;
    MinResolution* field;
    const char* message;
    Int code;
  };
  const MinimumLine minimums[] = {
      {"GIF_MIN_RES", &s->gif_min_res, "Invalid minimum GIF resolution definition",
       ExitBadGifMinimum},
      {"JPEG_MIN_RES", &s->jpeg_min_res, "Invalid minimum JPEG resolution definition",
       ExitBadJpegMinimum},
      {"BMP_MIN_RES", &s->bmp_min_res, "Invalid minimum BMP resolution definition",
       ExitBadBmpMinimum},
      {"PNG_MIN_RES", &s->png_min_res, "Invalid minimum PNG resolution definition",
       ExitBadPngMinimum},
      {"WEBP_MIN_RES", &s->webp_min_res, "Invalid minimum WebP resolution definition",
       ExitBadWebpMinimum},
  };
  for (const MinimumLine& line : minimums) {
    if (std::strcmp(keyword, line.keyword) != 0) continue;
    if (parse_min_res(value, line.field) != 0) {
      error_report(Severity::Error, "%s", line.message);
      return line.code;
    }
    return 0;
  }

  // A path value is kept as written here; finish_path_values upper-cases
  // and cuts it once the whole file has said whether LONG_NAMES is on.
  struct TextLine {
    const char* keyword;
    char* field;
    std::size_t size;
    bool upper_case;
  };
  const TextLine texts[] = {
      {"LOG_FILE", s->log_file, sizeof s->log_file, false},
      {"GIF_INFO_FMT", s->gif_info_fmt, sizeof s->gif_info_fmt, false},
      {"JPEG_INFO_FMT", s->jpeg_info_fmt, sizeof s->jpeg_info_fmt, false},
      {"BMP_INFO_FMT", s->bmp_info_fmt, sizeof s->bmp_info_fmt, false},
      {"CMT_LOG_FILE", s->cmt_log_file, sizeof s->cmt_log_file, false},
      {"GIF_CMT_TPL", s->gif_cmt_tpl, sizeof s->gif_cmt_tpl, false},
      {"JPEG_CMT_TPL", s->jpeg_cmt_tpl, sizeof s->jpeg_cmt_tpl, false},
      {"BOARD_NAME", s->board_name, sizeof s->board_name, false},
      {"SYSOP_NAME", s->sysop_name, sizeof s->sysop_name, false},
      {"JSON_LOG", s->json_log, sizeof s->json_log, false},
      {"PNG_INFO_FMT", s->png_info_fmt, sizeof s->png_info_fmt, false},
      {"PNG_CMT_TPL", s->png_cmt_tpl, sizeof s->png_cmt_tpl, false},
      {"SAUCE_INFO_FMT", s->sauce_info_fmt, sizeof s->sauce_info_fmt, false},
      {"WEBP_INFO_FMT", s->webp_info_fmt, sizeof s->webp_info_fmt, false},
  };
  for (const TextLine& line : texts) {
    if (std::strcmp(keyword, line.keyword) != 0) continue;
    copy_cut(line.field, line.size, value, line.upper_case);
    return 0;
  }

  // A flag only ever moves to the one value its letter names.
  struct FlagLine {
    const char* keyword;
    Int* field;
    char letter;
    Int value;
  };
  const FlagLine flags[] = {
      {"LOG_MODE", &s->log_mode, 'V', 1},
      {"FAIL_UNKNOWN", &s->fail_unknown, 'Y', 1},
      {"DISPOSITION", &s->disposition, 'R', RenameFailed},
      {"DISPOSITION", &s->disposition, 'D', DeleteFailed},
      {"TRIM_EOF", &s->trim_eof, 'N', 0},
      {"ALLOW_GIFLITE", &s->allow_giflite, 'Y', 1},
      {"INFO_POS", &s->info_pos, 'F', 1},
      {"GIF_STRIP_CMT", &s->gif_strip_cmt, 'Y', 1},
      {"JPEG_STRIP_CMT", &s->jpeg_strip_cmt, 'Y', 1},
      {"PNG_CHECK", &s->png_check, 'Y', 1},
      {"PNG_STRIP_CMT", &s->png_strip_cmt, 'Y', 1},
      {"JPEG_HEADER", &s->jpeg_header, 'J', JfifHeader},
      {"JPEG_HEADER", &s->jpeg_header, 'E', ExifHeader},
      {"JPEG_HEADER", &s->jpeg_header, 'A', AnyHeader},
      {"JPEG_STRIP_META", &s->jpeg_strip_meta, 'Y', 1},
      {"JPEG_STRIP_META", &s->jpeg_strip_meta, 'A', 2},
      {"BMP_MODERN", &s->bmp_modern, 'Y', 1},
      {"DECODE_CHECK", &s->decode_check, 'Y', 1},
      {"SAUCE", &s->sauce, 'Y', 1},
      {"PNG_STRIP_META", &s->png_strip_meta, 'Y', 1},
      {"GIF_STRIP_META", &s->gif_strip_meta, 'Y', 1},
      {"WEBP_CHECK", &s->webp_check, 'Y', 1},
      {"WEBP_STRIP_META", &s->webp_strip_meta, 'Y', 1},
      {"LONG_NAMES", &s->long_names, 'Y', 1},
  };
  bool known = false;
  for (const FlagLine& line : flags) {
    if (std::strcmp(keyword, line.keyword) != 0) continue;
    known = true;
    if (first_is(value, line.letter)) *line.field = line.value;
  }
  if (known) return 0;

  if (std::strcmp(keyword, "GOOD_ERRLEV") == 0) {
    s->good_errlev = errorlevel(keyword, value, 0);
  } else if (std::strcmp(keyword, "FAIL_ERRLEV") == 0) {
    s->fail_errlev = errorlevel(keyword, value, 1);
  } else if (std::strcmp(keyword, "ERROR_PAUSE") == 0) {
    s->error_pause = pause_seconds(value);
  } else if (std::strcmp(keyword, "SEC_DESC_COL") == 0) {
    s->sec_desc_col = text_to_int(value);
  } else if (std::strcmp(keyword, "SEC_DESC_CHAR") == 0) {
    // Without a value the character stays: a zero would make every line of
    // blanks a continuation line.
    if (value[0] != 0) s->sec_desc_char = value[0];
  } else {
    error_report(Severity::Warning, "Unknown configuration parameter '%s'", keyword);
  }
  return 0;
}

// The path values of the configuration: without LONG_NAMES each is
// upper-cased and cut to its 40-character field, as it always was, with a
// WARNING naming what was kept when it was longer; under LONG_NAMES it stays
// as written, up to the longest path the build can name.
void finish_path_values(Settings* s) {
  struct PathLine {
    const char* keyword;
    char* field;
  };
  const PathLine paths[] = {
      {"LOG_FILE", s->log_file},       {"CMT_LOG_FILE", s->cmt_log_file},
      {"GIF_CMT_TPL", s->gif_cmt_tpl}, {"JPEG_CMT_TPL", s->jpeg_cmt_tpl},
      {"JSON_LOG", s->json_log},       {"PNG_CMT_TPL", s->png_cmt_tpl},
  };
  const Int limit = s->long_names != 0 ? PathValueMax : PathSettingMax;
  for (const PathLine& line : paths) {
    const bool cut = std::strlen(line.field) > std::size_t(limit);
    if (cut) line.field[limit] = 0;
    if (s->long_names == 0) upper_in_place(line.field);
    if (cut) {
      error_report(Severity::Warning, "%s is longer than %d characters...'%s' is used",
                   line.keyword, int(limit), line.field);
    }
  }
}

// Splits a trimmed line into its upper-cased keyword and its value, in
// place; false for a line without a keyword, a comment or a blank line.
bool split_line(char* line, char** keyword, char** value) {
  char* p = line;
  while (is_blank_or_tab(*p)) ++p;
  if (*p == 0 || *p == ';' || *p == '\n' || *p == '\r') return false;
  *keyword = p;
  while (*p != 0 && !is_blank_or_tab(*p)) {
    *p = upper_letter(*p);
    ++p;
  }
  if (*p != 0) *p++ = 0;
  while (is_blank_or_tab(*p)) ++p;
  *value = p;
  return true;
}

}  // namespace

namespace {

// The pause the file's last ERROR_PAUSE line sets, read ahead of every other
// line so that their reports wait as configured; the default without one.
// *json_output when the last JSON_LOG line takes standard output, so that
// no report of the other lines lands among the JSON lines. The file is read
// to its end.
Int read_ahead(Stream* file, bool* json_output) {
  Int seconds = DefaultPauseSeconds;
  *json_output = false;
  char line[ConfigLineRead + 1];
  while (stream_gets(line, sizeof line, file) != nullptr) {
    trim_blanks(line);
    char* keyword;
    char* value;
    if (!split_line(line, &keyword, &value)) continue;
    if (std::strcmp(keyword, "ERROR_PAUSE") == 0) read_pause(value, &seconds);
    if (std::strcmp(keyword, "JSON_LOG") == 0) *json_output = is_standard_stream_name(value);
  }
  return seconds;
}

}  // namespace

void trim_blanks(char* line) {
  std::size_t length = std::strlen(line);
  while (length > 1) {
    char last = line[length - 1];
    if (last != ' ' && last != '\t' && last != '\n' && last != '\r') break;
    --length;
  }
  line[length] = 0;
}

Int parse_min_res(const char* value, MinResolution* minimum) {
  const char* const delimiters = "xX/- \n";
  Int items = 0;
  const char* p = value;
  while (items < 3) {
    while (*p != 0 && std::strchr(delimiters, *p) != nullptr) ++p;
    if (*p == 0) break;
    const char* item = p;
    while (*p != 0 && std::strchr(delimiters, *p) == nullptr) ++p;
    char text[ConfigLineRead + 1];
    std::size_t length = std::size_t(p - item);
    if (length >= sizeof text) length = sizeof text - 1;
    std::memcpy(text, item, length);
    text[length] = 0;
    if (items == 0) minimum->width = text_to_int(text);
    if (items == 1) minimum->height = text_to_int(text);
    if (items == 2) minimum->colors = text_to_number(text);
    ++items;
  }
  if (items == 3) return 0;
  return Int(-1 - items);
}

Int read_configuration(const ConfigurationFile& where, Settings* settings) {
  // The path that opened is kept, so that the run never takes the file for
  // an upload.
  const char* path = where.path;
  char* opened = where.opened;
  opened[0] = 0;
  Stream* file = open_shared(path, "rt", DenyWrite);
  if (file != nullptr) {
    int written = snprintf(opened, std::size_t(where.opened_size), "%s", path);
    if (written < 0 || written >= int(where.opened_size)) opened[0] = 0;
  } else {
    char beside_program[MaxPath + 1];
    // The length stays a C int: in a 16-bit Int a long path could wrap into
    // range, and the cut path would name another file.
    int written =
        snprintf(beside_program, sizeof beside_program, "%s%s", where.program_directory, path);
    if (written >= 0 && written < int(sizeof beside_program)) {
      file = open_shared(beside_program, "rt", DenyWrite);
      if (file != nullptr) {
        written = snprintf(opened, std::size_t(where.opened_size), "%s", beside_program);
        if (written < 0 || written >= int(where.opened_size)) opened[0] = 0;
      }
    }
  }
  if (file == nullptr) {
    error_report(Severity::Error, "Can't find configuration file '%s'", path);
    return ExitNoConfiguration;
  }

  set_defaults(settings);
  bool json_output = false;
  set_report_pause(read_ahead(file, &json_output));
  if (json_output) console_to_standard_error(true);
  Int code = stream_seek(file, 0, SeekStart) == 0 ? Int(0) : Int(-1);
  char line[ConfigLineRead + 1];
  while (code == 0 && stream_gets(line, sizeof line, file) != nullptr) {
    trim_blanks(line);
    char* keyword;
    char* value;
    if (!split_line(line, &keyword, &value)) continue;
    code = store_setting(settings, keyword, value);
  }
  // A failed read ends the lines like the end of the file would; the
  // settings after it would be silently missing.
  bool unread = code == -1 || (code == 0 && stream_error(file) != 0);
  stream_close(file);
  if (code == 0 && !unread) finish_path_values(settings);
  if (unread) {
    error_report(Severity::Error, "Can't read configuration file '%s'",
                 opened[0] != 0 ? opened : path);
    return ExitNoConfiguration;
  }
  return code;
}

void turn_off_strips(Settings* settings) {
  settings->gif_strip_cmt = 0;
  settings->jpeg_strip_cmt = 0;
  settings->png_strip_cmt = 0;
  settings->jpeg_strip_meta = 0;
  settings->png_strip_meta = 0;
  settings->gif_strip_meta = 0;
  settings->webp_strip_meta = 0;
}
