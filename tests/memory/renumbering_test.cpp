// (tests/memory/renumbering_test.cpp)
// Whole runs on a volume that keeps no file numbers, as FAT under a system
// that lets go of files it does not hold: every file is still checked, its
// entry updated and a failed one renamed or deleted, as on a volume that
// keeps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/memory_volume.h"
#include "tests/support/temp_dir.h"

namespace {

struct Upload {
  const char* name;
  std::string bytes;
};

struct Outcome {
  int code;
  std::string console;
  std::string list;                // the description file afterwards
  std::vector<std::string> names;  // of the upload folder
  std::vector<std::string> files;  // their bytes, in that order
};

class RenumberingRun : public ::testing::Test {
 protected:
  RenumberingRun() : here_(dir.path()) {}
  ~RenumberingRun() override { memory_volume::set_renumbering(false); }

  Outcome run(const std::string& config, const std::vector<Upload>& uploads,
              const std::string& list, bool renumbering) {
    remove_path(dir.file("up"));
    make_directory(dir.file("up"));
    write_file(dir.file("pixvet.cfg"), config);
    write_file(dir.file("files.bbs"), list);
    for (const Upload& upload : uploads) write_file(dir.file("up/") + upload.name, upload.bytes);
    memory_volume::set_renumbering(renumbering);
    RunResult result = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Dfiles.bbs", "-Q"});
    memory_volume::set_renumbering(false);
    Outcome outcome{result.code,
                    result.console,
                    read_file(dir.file("files.bbs")),
                    names_in(dir.file("up")),
                    {}};
    for (const std::string& name : outcome.names) {
      outcome.files.push_back(read_file(dir.file("up/") + name));
    }
    return outcome;
  }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

TEST_F(RenumberingRun, EveryFileIsCheckedDescribedAndDisposedOfAsOnAVolumeThatKeepsNumbers) {
  const std::string gif = sound_gif(16, 8).data;
  const std::string png = png_signature()
                              .append(png_ihdr(4, 2, 8, 2))
                              .append(png_text("Comment", "strip me"))
                              .append(png_idat(4, 2, 8, 2))
                              .append(png_iend())
                              .data;
  struct Case {
    const char* what;
    std::string config;
    std::vector<Upload> uploads;
    std::string list;
    std::vector<std::string> names;    // left in the upload folder
    std::vector<const char*> entries;  // parts of the description file afterwards
  };
  const Case cases[] = {
      {"a passed file cut and described, a failed one renamed",
       "GIF_MIN_RES 4x2x0\nGIF_INFO_FMT (@WID@x@HGT@)\nDISPOSITION rename\n",
       {{"PIC.GIF", gif + "junk"}, {"TINY.GIF", sound_gif(2, 2).data}},
       "PIC.GIF      1234  01-01-96  A picture\r\nTINY.GIF     1234  01-01-96  A tiny one\r\n",
       {"PIC.GIF", "TINY.BAD"},
       {"PIC.GIF           136  01-01-96", "| (16x8)", "TINY.BAD           43  01-01-96",
        "| (2x2)"}},
      {"a failed file deleted beside a described one",
       "GIF_MIN_RES 4x2x0\nGIF_INFO_FMT (@WID@x@HGT@)\nDISPOSITION delete\n",
       {{"PIC.GIF", gif}, {"TINY.GIF", sound_gif(2, 2).data}},
       "PIC.GIF      1234  01-01-96  A picture\r\nTINY.GIF     1234  01-01-96  A tiny one\r\n",
       {"PIC.GIF"},
       {"PIC.GIF           136  01-01-96", "| (16x8)"}},
      {"a file rewritten without its comment, then described",
       "PNG_CHECK Y\nPNG_STRIP_CMT Y\nPNG_INFO_FMT (@WID@x@HGT@)\n",
       {{"CHART.PNG", png}},
       "CHART.PNG    1234  01-01-96  A chart\r\n",
       {"CHART.PNG"},
       {"CHART.PNG          94  01-01-96", "| (4x2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome kept = run(c.config, c.uploads, c.list, false);
    const Outcome renumbered = run(c.config, c.uploads, c.list, true);
    EXPECT_EQ(std::string::npos, renumbered.console.find("replaced")) << renumbered.console;
    EXPECT_EQ(std::string::npos, renumbered.console.find("not checked")) << renumbered.console;
    EXPECT_EQ(c.names, renumbered.names);
    for (const char* entry : c.entries) {
      EXPECT_NE(std::string::npos, renumbered.list.find(entry)) << entry << "\n" << renumbered.list;
    }
    EXPECT_EQ(kept.code, renumbered.code);
    EXPECT_EQ(kept.console, renumbered.console);
    EXPECT_EQ(kept.list, renumbered.list);
    EXPECT_EQ(kept.names, renumbered.names);
    EXPECT_EQ(kept.files, renumbered.files);
  }
}

}  // namespace
