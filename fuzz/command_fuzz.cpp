// (fuzz/command_fuzz.cpp)
// libFuzzer target: the command line. The input, cut at each zero byte,
// gives up to 12 arguments after the program's name; the program runs on
// a small board of one sound GIF (fuzz/whole_run.h) and keeps its
// promises: the exit code is a byte, no file is left open or half-written,
// and, unless -D named another description file, the graphic and FILES.BBS
// are as a run may leave them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/whole_run.h"
#include "tests/support/memory_volume.h"

namespace {

// A GIF89a of one pixel, its comment after the palette.
const char SoundGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
    "\x21\xFE\x03old\x00"
    "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B";
const std::size_t MaxWords = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  Board board;
  board.name = "PIC.GIF";
  board.graphic.assign(SoundGif, sizeof SoundGif - 1);
  board.config =
      "DISPOSITION none\nGIF_CMT_TPL GIF.TPL\nGIF_STRIP_CMT Yes\nLOG_FILE PIXVET.LOG\n"
      "JSON_LOG RUN.JSN\nERROR_PAUSE 0\nGIF_INFO_FMT (@WID@x@HGT@)\n";
  board.template_text = "Checked @FILENAME@\n";
  board.description = "PIC.GIF  A picture\r\nOTHER.ZIP  Not this one\r\n | and its line\r\n";
  board.list = "UP\\PIC.GIF\r\n";
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size && words.size() <= MaxWords; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += char(data[i]);
    }
  }
  if (words.size() > MaxWords) words.resize(MaxWords);
  bool info_only = false;
  bool other_description = false;
  for (const std::string& word : words) {
    if (word.size() >= 2 && (word[1] == 'I' || word[1] == 'i')) info_only = true;
    if (word.size() >= 2 && (word[1] == 'D' || word[1] == 'd')) {
      std::string value = word.substr(2);
      for (char& c : value) c = char(toupper(static_cast<unsigned char>(c)));
      if (value != "UP\\FILES.BBS" && value != "UP/FILES.BBS") other_description = true;
    }
  }
  lay_out(board);
  const int code = run_on_board(words);
  if (code < 0 || code > 255) broken("the exit code is a byte", std::to_string(code));
  if (other_description) {
    // The description file the sysop named may be any of the board's.
    if (memory_volume::open_files() != 0) broken("every file the run opened is closed");
    for (const char* work : {"/BOARD/~PIXVET.CMT", "/BOARD/UP/~PIXVET.CMT", "/BOARD/~PIXVET.DSC",
                             "/BOARD/UP/~PIXVET.DSC"}) {
      if (memory_volume::exists(work)) broken("a work file is left", work);
    }
    memory_volume::release();
    return 0;
  }
  check_promises(board, info_only);
  return 0;
}
