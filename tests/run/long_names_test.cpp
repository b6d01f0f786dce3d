// (tests/run/long_names_test.cpp)
// Whole runs on a board whose uploads have long lower-case names: without
// LONG_NAMES not one entry changes, with it each is matched to its file
// without regard to case and written with the name on disk; path values
// keep their case and length, and the JSON path is the path on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/json_lines.h"
#include "tests/support/temp_dir.h"

namespace {

// The names a Linux board's uploads have; the 16-bit build sees only those
// that fit 8.3.
const char* const LongName = "harbour-sunset-2026.gif";  // 23 characters
const char* const ShortName = "logo.gif";

const char* const List =
    "Uploads of this week\r\n"
    "harbour-sunset-2026.gif  460  05-17-26  Sunset over the harbour mouth\r\n"
    "LOGO.GIF          522  05-19-96  The board's logo\r\n"
    "other-picture.gif  10  05-19-26  Not uploaded here\r\n";

class LongNames : public ::testing::Test {
 protected:
  LongNames() : here_(dir.path()) {
    make_directory(dir.file("upload"));
    make_directory(dir.file("logs"));
    write_file(dir.file("upload/") + LongName, sound_gif(16, 8).data);
    write_file(dir.file("upload/") + ShortName, sound_gif(8, 8).data);
    write_file(dir.file("files.bbs"), List);
  }
  RunResult run(const std::string& extra) {
    write_file(
        dir.file("pixvet.cfg"),
        "GIF_INFO_FMT (@WID@x@HGT@)\nJSON_LOG logs/results-node1-of-the-harbour-boards.jsonl\n" +
            extra);
    return run_in_process({"-Cpixvet.cfg", "-Fupload/*.*", "-Dfiles.bbs", "-Q"});
  }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

// An entry's first line as the program writes it, and its information line.
std::string entry(const std::string& name, std::size_t size, const std::string& date,
                  const std::string& text) {
  char line[512];
  std::snprintf(line, sizeof line, "%-12s %8zu  %8s  %s\r\n", name.c_str(), size, date.c_str(),
                text.c_str());
  return line;
}
std::string info(const std::string& text) { return std::string(31, ' ') + "| " + text + "\r\n"; }

}  // namespace

TEST_F(LongNames, WithoutTheKeywordNoLongEntryChangesAndTheCutPathIsTold) {
  RunResult run = this->run("");
  EXPECT_EQ(0, run.code);
  // The 8.3 entry is found as always; the long lower-case one is no entry.
  EXPECT_EQ(std::string("Uploads of this week\r\n") +
                "harbour-sunset-2026.gif  460  05-17-26  Sunset over the harbour mouth\r\n" +
                entry("LOGO.GIF", sound_gif(8, 8).data.size(), "05-19-96", "The board's logo") +
                info("(8x8)") + "other-picture.gif  10  05-19-26  Not uploaded here\r\n",
            read_file(dir.file("files.bbs")));
  // The JSON_LOG value was cut to its 40 characters, upper-cased, and said so.
  const std::string kept = "LOGS/RESULTS-NODE1-OF-THE-HARBOUR-BOARDS";
  EXPECT_NE(
      std::string::npos,
      run.console.find("WARNING: JSON_LOG is longer than 40 characters...'" + kept + "' is used"))
      << run.console;
  std::vector<std::string> logs = names_in(dir.file("logs"));
  ASSERT_EQ(1u, logs.size());
  EXPECT_EQ("RESULTS-NODE1-OF-THE-HARBOUR-BOARDS", logs[0]);
}

TEST_F(LongNames, EntriesOfAnyLengthAndCaseAreMatchedAndWrittenAsOnDisk) {
  SKIP_WITHOUT_JSON_READER();
  RunResult run = this->run("LONG_NAMES Y\n");
  EXPECT_EQ(0, run.code);
  EXPECT_EQ(std::string::npos, run.console.find("WARNING")) << run.console;
  // The long name moves the size, date and text columns; its old text is
  // what follows its date however the columns stood. The upper-case entry
  // of logo.gif takes the name as it is on disk. pixvet sees 8.3 names
  // only, so the long one keeps its entry there.
  const std::string long_entry =
      IntBits == 16 ? "harbour-sunset-2026.gif  460  05-17-26  Sunset over the harbour mouth\r\n"
                    : entry(LongName, sound_gif(16, 8).data.size(), "05-17-26",
                            "Sunset over the harbour mouth") +
                          info("(16x8)");
  EXPECT_EQ(std::string("Uploads of this week\r\n") + long_entry +
                entry(ShortName, sound_gif(8, 8).data.size(), "05-19-96", "The board's logo") +
                info("(8x8)") + "other-picture.gif  10  05-19-26  Not uploaded here\r\n",
            read_file(dir.file("files.bbs")));

  // The JSON log under its name as written, and each path as it is on disk.
  std::vector<std::string> logs = names_in(dir.file("logs"));
  ASSERT_EQ(1u, logs.size());
  EXPECT_EQ("results-node1-of-the-harbour-boards.jsonl", logs[0]);
  JsonLines lines = read_json_lines(dir.file("logs/") + logs[0]);
  ASSERT_TRUE(lines.parsed) << lines.error;
  std::vector<std::string> paths;
  for (const JsonObject& o : lines.objects) {
    if (text_of(o.at("type")) == "file") paths.push_back(text_of(o.at("path")));
  }
  std::vector<std::string> want = {std::string("upload/") + LongName,
                                   std::string("upload/") + ShortName};
  if (IntBits == 16) want.erase(want.begin());  // pixvet sees 8.3 names only
  EXPECT_EQ(want, paths);
}
