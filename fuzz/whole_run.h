// (fuzz/whole_run.h)
// Whole runs of the program in-process on a board laid out on the in-memory
// volume (tests/support/memory_volume.h), so that a run costs no system
// call, and the promises a run keeps whatever its input: each graphic is
// its old bytes, its old bytes cut, or a file its checker passes (or where
// the disposition puts it), the description file keeps every line not
// about the graphic, no work file is left, no file is left open, and every
// line of a JSON log is valid JSON. A broken promise aborts.
#ifndef PIXVET_FUZZ_WHOLE_RUN_H_
#define PIXVET_FUZZ_WHOLE_RUN_H_

#include <string>
#include <vector>

// What a board holds before a run: /BOARD with PIXVET.CFG, the templates
// GIF.TPL, JPEG.TPL and PNG.TPL, LIST.TXT, and the upload folder UP with
// FILES.BBS and the graphic; copies of the graphic under the same name in
// OTHER and OTHER/SUB, which list lines may name.
struct Board {
  std::string config;
  std::string graphic;
  std::string name;  // the graphic's, in capitals: PIC.GIF, PIC.JPG, PIC.BMP, PIC
  std::string description;
  std::string template_text;
  std::string list;
  bool described = true;  // -D names UP\FILES.BBS
};

// The folders the graphic stands in, from /BOARD.
extern const char* const GraphicFolders[3];

// The clock stands, pauses and beeps return at once.
void use_fast_timing();

// Lays the board out afresh on an empty volume.
void lay_out(const Board& board);

// Runs the program from /BOARD with args after its name; its exit code.
int run_on_board(const std::vector<std::string>& args);

// Holds the board after a run against the board before it, with -I given
// or not; aborts with the broken promise. The volume is let go after it.
void check_promises(const Board& before, bool info_only);

[[noreturn]] void broken(const char* what, const std::string& detail = "");

#endif  // PIXVET_FUZZ_WHOLE_RUN_H_
