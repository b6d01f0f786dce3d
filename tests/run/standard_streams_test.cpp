// (tests/run/standard_streams_test.cpp)
// The real programs on a board's pipes: the list of -F@- read from standard
// input, and JSON_LOG - writing the JSON lines to standard output while the
// console report goes to standard error.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/run/run_harness.h"
#include "tests/support/image_builders.h"
#include "tests/support/json_lines.h"
#include "tests/support/temp_dir.h"

namespace {

// A small board: two uploads in two folders and a file that fails.
void make_board(const TempDir& dir) {
  make_directory(dir.file("up"));
  make_directory(dir.file("more"));
  write_file(dir.file("up/a.gif"), sound_gif().data);
  write_file(dir.file("up/b.txt"), "hello");
  write_file(dir.file("more/c.gif"), sound_gif().data + "junk");
}

}  // namespace

TEST(StandardInputList, TheListOfAtDashIsReadFromStandardInputAsAListFileIs) {
  const std::string list = "; the uploads of this batch\r\nup/*.*\r\n\r\nmore/C.GIF\r\n";
  TempDir from_file;
  TempDir from_input;
  for (const TempDir* dir : {&from_file, &from_input}) {
    make_board(*dir);
    write_file(dir->file("pixvet.cfg"), "FAIL_UNKNOWN Y\nERROR_PAUSE 0\n");
  }
  write_file(from_file.file("list.txt"), list);
  RunResult file_run = run_real_program({"-Cpixvet.cfg", "-F@list.txt"}, from_file.path());
  RunResult input_run = run_real_program({"-Cpixvet.cfg", "-F@-"}, from_input.path(), &list);
  EXPECT_EQ(1, input_run.code);  // b.txt fails under FAIL_UNKNOWN
  EXPECT_EQ(file_run.code, input_run.code);
  EXPECT_EQ(file_run.raw, input_run.raw);
  EXPECT_NE(std::string::npos, input_run.console.find("   Checking:  more/C.GIF\n"));
  EXPECT_NE(std::string::npos, input_run.console.find("   Total files:       3\n"));
  EXPECT_EQ(sound_gif().data, read_file(from_input.file("more/c.gif")));  // junk cut
  EXPECT_EQ("", input_run.errors);

  // An empty input is an empty list; a file named "-" is not taken for it.
  TempDir empty;
  make_board(empty);
  write_file(empty.file("pixvet.cfg"), "ERROR_PAUSE 0\n");
  write_file(empty.file("-"), "up/*.*\n");
  const std::string nothing;
  RunResult none = run_real_program({"-Cpixvet.cfg", "-F@-"}, empty.path(), &nothing);
  EXPECT_EQ(0, none.code);
  EXPECT_NE(std::string::npos, none.console.find("   Total files:       0\n"));
}

TEST(StandardOutputJson, JsonLinesGoToStandardOutputAndTheReportToStandardError) {
  SKIP_WITHOUT_JSON_READER();
  TempDir with;
  TempDir without;
  for (const TempDir* dir : {&with, &without}) make_board(*dir);
  write_file(with.file("pixvet.cfg"), "JSON_LOG -\nERROR_PAUSE 0\nDISPOSITION rename\n");
  write_file(without.file("pixvet.cfg"), "ERROR_PAUSE 0\nDISPOSITION rename\n");
  const std::vector<std::string> args = {"-Cpixvet.cfg", "-Fup/*.*"};
  RunResult first = run_real_program(args, with.path());
  RunResult second = run_real_program(args, with.path());
  RunResult plain = run_real_program(args, without.path());

  // The console report, banner first, is on standard error byte for byte as
  // a run without the keyword prints it on standard output.
  EXPECT_EQ(plain.code, first.code);
  EXPECT_EQ(plain.raw, first.errors);
  EXPECT_EQ("", plain.errors);

  // Standard output holds the JSON lines and nothing else.
  std::set<std::string> run_ids;
  for (const RunResult* run : {&first, &second}) {
    write_file(with.file("out.jsn"), run->raw);
    JsonLines lines = read_json_lines(with.file("out.jsn"));
    ASSERT_TRUE(lines.parsed) << lines.error << "\n" << run->raw;
    ASSERT_EQ(3u, lines.objects.size());  // two files, the run
    EXPECT_EQ("a.gif", text_of(lines.objects[0].at("name")));
    EXPECT_EQ("b.txt", text_of(lines.objects[1].at("name")));
    EXPECT_EQ("run", text_of(lines.objects[2].at("type")));
    EXPECT_EQ(std::to_string(run->code), lines.objects[2].at("exit_code"));
    // One id in every object of a run: its start and its process number.
    const std::string id = text_of(lines.objects[2].at("run_id"));
    for (const JsonObject& o : lines.objects) EXPECT_EQ(id, text_of(o.at("run_id")));
    EXPECT_EQ(text_of(lines.objects[2].at("start")) + "/", id.substr(0, 26));
    EXPECT_LT(26u, id.size());
    run_ids.insert(id);
  }
  EXPECT_EQ(2u, run_ids.size());  // two runs, two ids
  // No file named "-" was made, and none was taken for an upload.
  EXPECT_FALSE(file_exists(with.file("-")));
}

// The reports of the configuration's own lines, read before the keyword is
// met, go to standard error too, and a run that its log ends writes its run
// object to standard output: that holds JSON lines only, the run object last.
TEST(StandardOutputJson, ConfigurationReportsAndAnEarlyEndStayOffStandardOutput) {
  SKIP_WITHOUT_JSON_READER();
  struct Case {
    const char* what;
    const char* config;
    const char* report;
  };
  const Case cases[] = {
      {"an unknown keyword before the line", "COLOUR blue\nJSON_LOG -\nERROR_PAUSE 0\n",
       "WARNING: Unknown configuration parameter 'COLOUR'"},
      {"a log that cannot be opened ends the run",
       "JSON_LOG -\nERROR_PAUSE 0\nLOG_FILE NO\\X.LOG\n", "NO\\X.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    make_board(dir);
    write_file(dir.file("pixvet.cfg"), c.config);
    RunResult run = run_real_program({"-Cpixvet.cfg", "-Fup/*.*"}, dir.path());
    EXPECT_NE(std::string::npos, run.errors.find(c.report)) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("PixVet")) << "the banner";
    write_file(dir.file("out.jsn"), run.raw);
    JsonLines lines = read_json_lines(dir.file("out.jsn"));
    ASSERT_TRUE(lines.parsed) << lines.error << "\n" << run.raw;
    ASSERT_FALSE(lines.objects.empty());
    EXPECT_EQ("run", text_of(lines.objects.back().at("type")));
    EXPECT_EQ(std::to_string(run.code), lines.objects.back().at("exit_code"));
    EXPECT_FALSE(file_exists(dir.file("-")));
  }
}
