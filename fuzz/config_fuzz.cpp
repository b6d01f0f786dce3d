// (fuzz/config_fuzz.cpp)
// libFuzzer target: the configuration reader on any file. The input is
// the configuration; it is read as a run reads it, twice. The reader ends
// with 0 or one of its exit codes, every text setting ends inside its
// field, and the same bytes give the same settings.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "fuzz/whole_run.h"
#include "platform/platform.h"
#include "tests/support/memory_volume.h"
#include "vocabulary/codes.h"

namespace {

Int read_once(Settings* settings) {
  char opened[MaxPath + 1];
  const ConfigurationFile where = {"PIXVET.CFG", "", opened, sizeof opened};
  const Int code = read_configuration(where, settings);
  const Int codes[] = {0,
                       ExitNoConfiguration,
                       ExitBadGifMinimum,
                       ExitBadJpegMinimum,
                       ExitBadBmpMinimum,
                       ExitBadPngMinimum,
                       ExitBadWebpMinimum};
  if (std::find(std::begin(codes), std::end(codes), code) == std::end(codes)) {
    broken("the reader ends with 0 or one of its codes", std::to_string(code));
  }
  if (std::strlen(opened) >= sizeof opened) broken("the opened path ends inside its buffer");
  const char* texts[][2] = {
      {settings->log_file, settings->log_file + sizeof settings->log_file},
      {settings->gif_info_fmt, settings->gif_info_fmt + sizeof settings->gif_info_fmt},
      {settings->jpeg_info_fmt, settings->jpeg_info_fmt + sizeof settings->jpeg_info_fmt},
      {settings->bmp_info_fmt, settings->bmp_info_fmt + sizeof settings->bmp_info_fmt},
      {settings->png_info_fmt, settings->png_info_fmt + sizeof settings->png_info_fmt},
      {settings->sauce_info_fmt, settings->sauce_info_fmt + sizeof settings->sauce_info_fmt},
      {settings->webp_info_fmt, settings->webp_info_fmt + sizeof settings->webp_info_fmt},
      {settings->cmt_log_file, settings->cmt_log_file + sizeof settings->cmt_log_file},
      {settings->gif_cmt_tpl, settings->gif_cmt_tpl + sizeof settings->gif_cmt_tpl},
      {settings->jpeg_cmt_tpl, settings->jpeg_cmt_tpl + sizeof settings->jpeg_cmt_tpl},
      {settings->png_cmt_tpl, settings->png_cmt_tpl + sizeof settings->png_cmt_tpl},
      {settings->board_name, settings->board_name + sizeof settings->board_name},
      {settings->sysop_name, settings->sysop_name + sizeof settings->sysop_name},
      {settings->json_log, settings->json_log + sizeof settings->json_log},
  };
  for (const auto& text : texts) {
    if (std::memchr(text[0], 0, std::size_t(text[1] - text[0])) == nullptr) {
      broken("a text setting ends inside its field");
    }
  }
  return code;
}

}  // namespace

// The sample configuration, every keyword with its comments, is 13 KB;
// a longer file only repeats lines, and a corpus of such files (it grew to
// files of 10,000 lines) slows every input.
const std::size_t ConfigMax = std::size_t(16) << 10;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > ConfigMax) return 0;
  use_fast_timing();
  memory_volume::reset();
  memory_volume::make_directories("/BOARD");
  memory_volume::change_directory("/BOARD");
  memory_volume::write("/BOARD/PIXVET.CFG", std::string(reinterpret_cast<const char*>(data), size));
  Settings first;
  Settings second;
  std::memset(&first, 0xA5, sizeof first);
  std::memset(&second, 0x5A, sizeof second);
  const Int code = read_once(&first);
  if (read_once(&second) != code) broken("the same file, the same code");
  if (code == 0 && std::memcmp(&first, &second, sizeof first) != 0) {
    broken("the same file, the same settings");
  }
  if (memory_volume::open_files() != 0) broken("the reader closes the file");
  memory_volume::release();
  return 0;
}
