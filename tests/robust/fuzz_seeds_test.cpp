// (tests/robust/fuzz_seeds_test.cpp)
// Seeds of the whole-run fuzz target: the board's graphics, and any files
// in $PIXVET_SEED_GRAPHICS, each with a FILES.BBS that has entries for it,
// a template of @-variables and a list file, for each option byte the
// target tells apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/run_input.h"
#include "tests/robust/board.h"
#include "tests/support/temp_dir.h"

namespace {

// FILES.BBS for the graphic name: its entry with a continuation, a twin
// entry, a lower-case line, other entries, a line without its line end.
std::string seed_description(const std::string& name) {
  return "---- uploads ----\r\n" + entry_line(name, 1234, "01-02-96", "The upload") +
         continuation("more about it") + entry_line("OTHER.ZIP", 55, "03-04-96", "Other") +
         continuation("its second line") + "pic.gif  lower case\r\n" +
         entry_line(name, 99, "05-06-96", "A twin entry") + "\r\n" + "---- end ----";
}

}  // namespace

// Writes the seeds into $PIXVET_SAMPLES_OUT (run by fuzz/run.sh).
TEST(RunSeeds, DISABLED_WriteFuzzSeeds) {
  const char* out = std::getenv("PIXVET_SAMPLES_OUT");
  ASSERT_NE(nullptr, out) << "set PIXVET_SAMPLES_OUT to the target folder";
  std::vector<std::string> graphics;
  for (const Graphic& g : board_graphics()) graphics.push_back(g.bytes);
  if (const char* more = std::getenv("PIXVET_SEED_GRAPHICS")) {
    for (const auto& entry : std::filesystem::directory_iterator(more)) {
      if (entry.is_regular_file()) graphics.push_back(read_file(entry.path().string()));
    }
  }
  const char* const names[] = {"PIC.GIF", "PIC.JPG", "PIC.BMP", "PIC"};
  int written = 0;
  for (std::size_t i = 0; i < graphics.size(); ++i) {
    for (unsigned name = 0; name < 4; ++name) {
      RunInput input;
      // Each disposition, -R, -I, GIFLITE and the logs in turn.
      input.options = unsigned((i + name) % 3) | (name << RunNameShift) |
                      (i % 4 == 1 ? RunRetainDates : 0u) | (i % 5 == 2 ? RunInfoOnly : 0u) |
                      (i % 2 == 0 ? RunLogs : 0u) | (name == 0 ? RunAllowGiflite : 0u);
      input.graphic = graphics[i].substr(0, 0xFFFF);
      input.description = seed_description(names[name]);
      input.template_text = "Checked @FILENAME@: @WID@x@HGT@x@SCOL@, @OSIZE@ bytes\n";
      input.list = "; uploads\r\n*.*\r\n";
      // A JSON log to a file or standard output, the strips without a
      // template, a list of the copies outside the upload folder; and a
      // chosen LOG_MODE Verbose (the keyword table's place 17, a word).
      input.more = (i % 3 == 0 ? RunJsonFile : 0u) | (i % 7 == 4 ? RunJsonOutput : 0u) |
                   (i % 5 == 3 ? RunNoTemplates : 0u);
      input.repeat = (i % 4 == 2 ? RunListOther | RunListSub : 0u) | RunBoth;
      if (i % 2 == 1) input.keywords = std::string("\x11\x58", 2);
      write_file(std::string(out) + "/run-" + std::to_string(i) + "-" + std::to_string(name),
                 join_run_input(input));
      ++written;
    }
  }
  EXPECT_GE(written, 20);
}
