// (fuzz/strip_fuzz.cpp)
// libFuzzer target: the metadata strips alone, with no comment template,
// in whole runs (fuzz/whole_run.h). The first byte picks the graphic's
// name, JPEG_STRIP_META Yes or ALL, SAUCE, the disposition and -I; the rest
// is the graphic, checked with every format's current rules on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/whole_run.h"

namespace {

const char* const Names[] = {"PIC.GIF", "PIC.JPG", "PIC.BMP", "PIC"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 17) return 0;
  const unsigned pick = data[0];
  Board board;
  board.name = Names[pick & 3];
  board.graphic.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  board.config = std::string("DISPOSITION ") +
                 ((pick & 0x30) == 0x10   ? "rename"
                  : (pick & 0x30) == 0x20 ? "delete"
                                          : "none") +
                 "\nTRIM_EOF Yes\nERROR_PAUSE 0\nPNG_CHECK Yes\nJPEG_HEADER Any\nBMP_MODERN Yes\n"
                 "PNG_STRIP_META Yes\nGIF_STRIP_META Yes\nWEBP_CHECK Yes\nWEBP_STRIP_META Yes\n"
                 "LOG_FILE PIXVET.LOG\n"
                 "GIF_INFO_FMT (@WID@x@HGT@)\nJPEG_INFO_FMT (@WID@x@HGT@)\n" +
                 std::string((pick & 4) != 0 ? "JPEG_STRIP_META ALL\n" : "JPEG_STRIP_META Yes\n") +
                 ((pick & 8) != 0 ? "SAUCE Yes\n" : "") +
                 ((pick & 0x80) != 0 ? "DECODE_CHECK Yes\n" : "");
  board.description = board.name + "  A picture\r\n";
  board.list = "UP\\" + board.name + "\r\n";
  const bool info_only = (pick & 0x40) != 0;
  std::vector<std::string> args = {"-CPIXVET.CFG", "-F@LIST.TXT", "-DUP\\FILES.BBS", "-Q"};
  if (info_only) args.push_back("-I");
  lay_out(board);
  run_on_board(args);
  check_promises(board, info_only);
  return 0;
}
