// (tests/run/pipeline_test.cpp)
// The file loop: specifications, list files, counting, the read-only rule,
// locked files and the disposition of failed files.
#include "run/pipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "run/run_state.h"
#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

class PipelineTest : public ::testing::Test {
 protected:
  PipelineTest() : here_(dir.path()) { make_directory(dir.file("up")); }
  void config(const std::string& text) { write_file(dir.file("pixvet.cfg"), text); }
  RunResult run(const std::string& spec, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-Cpixvet.cfg", "-F" + spec, "-Q"};
    args.insert(args.end(), more.begin(), more.end());
    return run_in_process(args);
  }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

}  // namespace

TEST_F(PipelineTest, OneFileShowsOnlyTheTotalLine) {
  config("");
  write_file(dir.file("up/a.txt"), "a");
  RunResult one = run("up/*.*");
  EXPECT_NE(std::string::npos, one.console.find("\n   Total files:       1\n"));
  EXPECT_EQ(std::string::npos, one.console.find("Passed:   "));

  write_file(dir.file("up/b.txt"), "b");
  config("FAIL_UNKNOWN Y\n");
  RunResult two = run("up/*.*");
  EXPECT_NE(std::string::npos,
            two.console.find("   Total files:       2\n      Passed:         0\n"
                             "      Failed:         2\n      Unknown files:  2\n"));
  EXPECT_EQ(1, two.code);
}

TEST_F(PipelineTest, NothingMatchingIsReportedAndStillGood) {
  config("LOG_FILE pixvet.log\n");
  for (const char* spec : {"up/*.gif", ""}) {
    SCOPED_TRACE(spec);
    RunResult run_result = run(spec);
    EXPECT_EQ(0, run_result.code);
    EXPECT_NE(std::string::npos,
              run_result.console.find("ERROR: No files found matching '" +
                                      std::string(spec == std::string("") ? "" : "UP/*.GIF") + "'"));
    EXPECT_NE(std::string::npos, run_result.console.find("Total files:       0\n"));
  }
}

TEST_F(PipelineTest, ListFileSkipsCommentsAndEmptyLinesAndCutsTrailingBlanks) {
  config("LOG_FILE pixvet.log\nLOG_MODE verbose\n");
  write_file(dir.file("up/a.txt"), "a");
  write_file(dir.file("list.txt"), "; comment\r\n\r\nup/*.TXT   \r\n");
  RunResult result = run("@list.txt");
  EXPECT_EQ(0, result.code);
  EXPECT_EQ(1u, count_of(result.console, "   Checking:  "));
  EXPECT_NE(std::string::npos, result.console.find("   Checking:  up/*.TXT\n"));
  EXPECT_TRUE(timing.pauses.empty());
  // Verbose logging puts the same lines in the log.
  EXPECT_NE(std::string::npos, read_file(dir.file("PIXVET.LOG")).find("   Checking:  up/*.TXT\r\n"));
}

TEST_F(PipelineTest, ListLinesOfBlanksAndLeadingBlanksAreSpecificationsAsTheyStand) {
  config("LOG_MODE verbose\n");
  write_file(dir.file("up/a.txt"), "a");
  write_file(dir.file("list.txt"), "   \n  up/*.txt\n");
  RunResult result = run("@list.txt");
  EXPECT_NE(std::string::npos, result.console.find("No files found matching ' '"));
  // Leading blanks stay in the list line as given; the search skips them as an
  // open does.
  EXPECT_NE(std::string::npos, result.console.find("   Checking:    up/*.txt\n"));
}

TEST_F(PipelineTest, LongListLinesAreReadInParts) {
  config("");
  write_file(dir.file("list.txt"), "up/" + std::string(297, 'x') + "\n");
  RunResult result = run("@list.txt");
  // 258 characters a read in pixvet2, 142 in pixvet: each part is a line.
  EXPECT_EQ(IntBits == 16 ? 3u : 2u, count_of(result.console, "No files found matching"));
}

TEST_F(PipelineTest, UnknownFileUnderFailUnknownIsDisposedOfButNotDescribed) {
  struct Case {
    const char* disposition;
    const char* verdict;
    const char* left;  // the file's name afterwards, "" when deleted
  } cases[] = {
      {"none", " Failed  (error 1)\n", "pic.txt"},
      {"rename", " Failed  (error 1)  RENAMED!\n", "pic.BAD"},
      {"delete", " Failed  (error 1)  DELETED!\n", ""},
  };
  const std::string list = "PIC.TXT      1234  01-01-96  A picture\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    write_file(dir.file("up/pic.txt"), "not a picture");
    write_file(dir.file("files.bbs"), list);
    config(std::string("FAIL_UNKNOWN Yes\nDISPOSITION ") + c.disposition +
           "\nGIF_INFO_FMT x\nJPEG_INFO_FMT x\nBMP_INFO_FMT x\n");
    RunResult result = run("up/*.*", {"-Dfiles.bbs"});
    EXPECT_EQ(1, result.code);
    EXPECT_NE(std::string::npos, result.console.find(std::string("      PIC.TXT:  Unknown ") + c.verdict));
    if (c.left[0] != 0) {
      EXPECT_TRUE(file_exists(dir.file(std::string("up/") + c.left)));
    }
    if (std::string(c.left) != "pic.txt") {
      EXPECT_FALSE(file_exists(dir.file("up/pic.txt")));
    }
    EXPECT_EQ(list, read_file(dir.file("files.bbs")));
    unlink(dir.file("up/pic.BAD").c_str());
  }
}

TEST_F(PipelineTest, RenameOntoAnExistingNameFailsSilently) {
  config("FAIL_UNKNOWN Y\nDISPOSITION R\n");
  write_file(dir.file("up/PIC.TXT"), "new");
  write_file(dir.file("up/PIC.BAD"), "old");
  RunResult result = run("up/*.TXT");
  EXPECT_NE(std::string::npos, result.console.find("RENAMED!\n"));
  EXPECT_EQ("new", read_file(dir.file("up/PIC.TXT")));
  EXPECT_EQ("old", read_file(dir.file("up/PIC.BAD")));
  EXPECT_TRUE(timing.pauses.empty());
}

TEST_F(PipelineTest, ReadOnlyFirstFileWarnsOncePerSpecification) {
  config("");
  make_directory(dir.file("ro"));
  write_file(dir.file("ro/a.txt"), "a");
  write_file(dir.file("ro/b.txt"), "b");
  chmod(dir.file("ro/a.txt").c_str(), 0444);
  write_file(dir.file("up/a.txt"), "a");
  write_file(dir.file("list.txt"), "ro/*.txt\nup/*.txt\nro/*.txt\n");
  RunResult result = run("@list.txt", {"-R"});
  EXPECT_EQ(0, result.code);
  EXPECT_EQ(2u, count_of(result.console, "WARNING: Read-only media detected...trimming/commenting disabled\n"));
  // The read-only rule turns date retention off for the rest of the run.
  EXPECT_FALSE(run_state.options.retain_dates);
  EXPECT_EQ(0, run_state.settings.trim_eof);
  EXPECT_EQ(5u, count_of(result.console, " Passed\n"));
}

TEST_F(PipelineTest, ReadOnlyFileAfterTheFirstCannotBeOpenedAndCountsAsFailed) {
  config("");
  write_file(dir.file("up/a.txt"), "a");
  write_file(dir.file("up/b.txt"), "b");
  write_file(dir.file("up/c.txt"), "c");
  chmod(dir.file("up/b.txt").c_str(), 0444);
  RunResult result = run("up/*.txt");
  EXPECT_EQ(1, result.code);
  EXPECT_EQ(5u, count_of(result.console, "...retry "));
  EXPECT_NE(std::string::npos, result.console.find("ERROR: Can't open/lock file 'UP/b.txt'"));
  // The files after it are still checked.
  EXPECT_NE(std::string::npos, result.console.find("      C.TXT:  Unknown  Passed\n"));
  EXPECT_EQ("b", read_file(dir.file("up/b.txt")));
}

TEST_F(PipelineTest, LockedFileIsLeftAloneAndFailsTheRun) {
  config("FAIL_UNKNOWN Y\nDISPOSITION delete\n");
  write_file(dir.file("up/a.txt"), "a");
  // Another node of the board holds the file for the whole run.
  int ready[2];
  int release[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(release));
  pid_t holder = fork();
  if (holder == 0) {
    close(release[1]);  // so that the parent's close ends the wait
    Stream* held = open_shared(dir.file("up/a.txt").c_str(), "rb", DenyReadWrite);
    char byte = held != nullptr ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    if (read(release[0], &byte, 1) < 0) _exit(1);
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(1, read(ready[0], &answer, 1));
  ASSERT_EQ('y', answer);
  RunResult result = run("up/*.txt");
  close(release[1]);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  close(release[0]);
  EXPECT_EQ(1, result.code);
  EXPECT_EQ(6u, timing.pauses.size());
  EXPECT_TRUE(file_exists(dir.file("up/a.txt")));
  EXPECT_EQ(std::string::npos, result.console.find("DELETED!"));
}

TEST_F(PipelineTest, PathsBeyondTheBuildsLimitAreRefusedWhole) {
  config("");
  std::string spec = "up/" + std::string(MaxPath, 'x') + "/*.*";
  RunResult result = run(spec);
  EXPECT_NE(std::string::npos, result.console.find("ERROR: Path too long: '"));
  EXPECT_EQ(std::string::npos, result.console.find("No files found"));
}

TEST_F(PipelineTest, JunkIsCutUnlessReadOnlyMediaWereMet) {
  config("LOG_MODE verbose\n");
  const Bytes gif = sound_gif();
  const std::string junk(100, 'j');
  make_directory(dir.file("ro"));
  write_file(dir.file("ro/a.txt"), "a");
  chmod(dir.file("ro/a.txt").c_str(), 0444);
  for (bool read_only_first : {false, true}) {
    SCOPED_TRACE(read_only_first);
    write_file(dir.file("up/pic.gif"), gif.data + junk);
    write_file(dir.file("list.txt"), read_only_first ? "ro/*.txt\nup/*.gif\n" : "up/*.gif\n");
    RunResult result = run("@list.txt");
    EXPECT_EQ(0, result.code);
    if (read_only_first) {
      EXPECT_EQ(gif.data + junk, read_file(dir.file("up/pic.gif")));
    } else {
      EXPECT_EQ(gif.data, read_file(dir.file("up/pic.gif")));
      EXPECT_NE(std::string::npos, result.console.find("         Trimmed 100 bytes of junk...\n"));
    }
  }
}

TEST_F(PipelineTest, RetainedDateSurvivesTheJunkCut) {
  config("");
  const Bytes gif = sound_gif();
  const time_t old_stamp = 946684710;  // an even second, as the stamp words hold it
  for (bool retain : {true, false}) {
    SCOPED_TRACE(retain);
    const std::string path = dir.file("up/pic.gif");
    write_file(path, gif.data + std::string(50, 'j'));
    struct utimbuf times = {old_stamp, old_stamp};
    ASSERT_EQ(0, utime(path.c_str(), &times));
    RunResult result = run("up/*.gif", retain ? std::vector<std::string>{"-R"}
                                               : std::vector<std::string>{});
    EXPECT_EQ(0, result.code);
    EXPECT_EQ(gif.data, read_file(path));
    struct stat after;
    ASSERT_EQ(0, stat(path.c_str(), &after));
    if (retain) {
      EXPECT_EQ(old_stamp, after.st_mtime);
    } else {
      EXPECT_NE(old_stamp, after.st_mtime);
    }
  }
}
