// (config/settings.h)
// The run's settings, one field per configuration keyword, and the reader
// that fills them from the configuration file.
#ifndef PIXVET_CONFIG_SETTINGS_H_
#define PIXVET_CONFIG_SETTINGS_H_

#include <cstdint>

#include "platform/platform.h"
#include "vocabulary/record.h"

const Int PathSettingMax = 40;  // LOG_FILE, CMT_LOG_FILE, JSON_LOG and the template paths
// A path value under LONG_NAMES: as long as a path the build can name.
const Int PathValueMax = MaxPath;
const Int InfoFormatMax = 80;    // the information formats
const Int NameSettingMax = 40;   // BOARD_NAME, SYSOP_NAME
const Int ConfigLineRead = 254;  // one read of a configuration line
// A path field holds the value as read, whole, until the end of the file
// tells how much of it stays.
const Int PathFieldMax = (ConfigLineRead > PathValueMax) ? ConfigLineRead : PathValueMax;

struct MinResolution {
  Int width;  // 0: no minimum
  Int height;
  std::int32_t colors;
};

struct Settings {
  char log_file[PathFieldMax + 1];
  Int log_mode;  // 1: verbose logging
  Int good_errlev;
  Int fail_errlev;
  Int fail_unknown;
  Int disposition;  // Disposition
  Int trim_eof;
  MinResolution gif_min_res;
  Int allow_giflite;
  MinResolution jpeg_min_res;
  MinResolution bmp_min_res;
  Int sec_desc_col;
  char sec_desc_char;
  char gif_info_fmt[InfoFormatMax + 1];
  char jpeg_info_fmt[InfoFormatMax + 1];
  char bmp_info_fmt[InfoFormatMax + 1];
  Int info_pos;  // 1: the information goes on the entry's first line
  char cmt_log_file[PathFieldMax + 1];
  Int gif_strip_cmt;
  char gif_cmt_tpl[PathFieldMax + 1];
  Int jpeg_strip_cmt;
  char jpeg_cmt_tpl[PathFieldMax + 1];
  char board_name[NameSettingMax + 1];
  char sysop_name[NameSettingMax + 1];
  Int error_pause;                  // ERROR_PAUSE: seconds an error report waits
  char json_log[PathFieldMax + 1];  // JSON_LOG: "" for no JSON report
  Int png_check;                    // 1: PNG files are recognised and checked
  MinResolution png_min_res;
  char png_info_fmt[InfoFormatMax + 1];
  Int png_strip_cmt;
  char png_cmt_tpl[PathFieldMax + 1];
  Int jpeg_header;      // JpegHeader: what a JPEG scan needs before it
  Int jpeg_strip_meta;  // 1: Exif and XMP segments are taken out of a JPEG; 2 (ALL): every
                        // application segment that decoding does not need
  Int bmp_modern;       // V4/V5 headers, bit fields, and BMPs of any size
  Int decode_check;     // DECODE_CHECK: a passed file's image data is verified too
  Int sauce;            // SAUCE: a SAUCE tail is kept behind the image and read
  char sauce_info_fmt[InfoFormatMax + 1];  // SAUCE_INFO_FMT: for unknown files with a record
  Int png_strip_meta;  // Exif, XMP and raw profile chunks are taken out of a PNG
  Int gif_strip_meta;  // the XMP application extension is taken out of a GIF
  Int webp_check;      // 1: WebP files are recognised and checked
  MinResolution webp_min_res;
  char webp_info_fmt[InfoFormatMax + 1];
  Int webp_strip_meta;  // EXIF and XMP chunks are taken out of a WebP
  Int long_names;       // LONG_NAMES: names of any length and case, path values as written
};

// The read-only rule's part of the settings: no comment or metadata strip
// for the rest of the run.
void turn_off_strips(Settings* settings);

// Where the configuration is looked for, and where the path that opened
// is kept.
struct ConfigurationFile {
  const char* path;               // as given (-C)
  const char* program_directory;  // tried second, before path; "" for none
  char* opened;                   // gets the path that opened; "" when none fitted
  std::int32_t opened_size;
};

// Reads the configuration file (as given, then in the program's directory)
// into *settings, defaults first. 0, or the exit code 102, 121, 122, 123,
// 124 or 125.
Int read_configuration(const ConfigurationFile& where, Settings* settings);

// Cuts blanks, tabs and line-end characters from the end of line, never its
// first character.
void trim_blanks(char* line);

// Splits a minimum-resolution value into width, height and colours. 0 for
// three items, -1 for none, -2 for one, -3 for two.
Int parse_min_res(const char* value, MinResolution* minimum);

#endif  // PIXVET_CONFIG_SETTINGS_H_
