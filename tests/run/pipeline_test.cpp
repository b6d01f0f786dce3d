// (tests/run/pipeline_test.cpp)
// The file loop: specifications, list files, counting, the read-only rule,
// locked files and the disposition of failed files.
#include "run/pipeline.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32  // devices and FIFOs made by the tests, fork
#include <sys/sysmacros.h>
#include <sys/wait.h>
#endif
#include <utime.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "run/run_state.h"
#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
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

// Does what another process would, at the first call of an operation after
// a directory search (the search takes its listing right after its own
// call), and fails nothing.
class AfterSearch : public FileFaults {
 public:
  AfterSearch(FileOperation operation, std::function<void()> action)
      : operation_(operation), action_(std::move(action)) {
    previous_ = replace_file_faults(this);
  }
  ~AfterSearch() override { replace_file_faults(previous_); }
  Int before(FileOperation operation) override {
    if (operation == FileOperation::Search) {
      armed_ = !done_;
    } else if (armed_ && operation == operation_) {
      armed_ = false;
      done_ = true;
      action_();
    }
    return 0;
  }
  bool done() const { return done_; }

 private:
  FileFaults* previous_;
  FileOperation operation_;
  std::function<void()> action_;
  bool armed_ = false;
  bool done_ = false;
};

// Counts the calls of one file operation, failing none.
class CountCalls : public FileFaults {
 public:
  explicit CountCalls(FileOperation operation) : operation_(operation) {
    previous_ = replace_file_faults(this);
  }
  ~CountCalls() override { replace_file_faults(previous_); }
  Int before(FileOperation operation) override {
    if (operation == operation_) ++calls_;
    return 0;
  }
  int calls() const { return calls_; }

 private:
  FileFaults* previous_;
  FileOperation operation_;
  int calls_ = 0;
};

// Fast timing that also does something during the first pause, that is,
// right after the first error report.
class PauseAction : public FakeTiming {
 public:
  explicit PauseAction(std::function<void()> action) : action_(std::move(action)) {}
  void pause(EnvironmentKind kind, std::int16_t ticks) override {
    FakeTiming::pause(kind, ticks);
    if (action_) {
      std::function<void()> action = std::move(action_);
      action_ = nullptr;
      action();
    }
  }

 private:
  std::function<void()> action_;
};

// A file of size bytes that takes no room on the disk.
#ifdef _WIN32
void make_sparse(const std::string& path, off_t size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD ignored = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = std::int64_t(size);
  EXPECT_NE(0, SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
  EXPECT_NE(0, SetEndOfFile(file));
  CloseHandle(file);
}
#else
void make_sparse(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, size));
  close(fd);
}
#endif

off_t size_of(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A GIF89a that passes, with a comment extension before its image.
Bytes gif_with_comment(const std::string& text) {
  return gif_screen("89a", 4, 2, GlobalTableOf4)
      .append(gif_color_table(4))
      .append(gif_extension(0xFE, text))
      .append(gif_image(0, 0, 4, 2))
      .u8(0x3B);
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
    EXPECT_NE(std::string::npos, run_result.console.find(
                                     "ERROR: No files found matching '" +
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
  EXPECT_NE(std::string::npos,
            read_file(dir.file("PIXVET.LOG")).find("   Checking:  up/*.TXT\r\n"));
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
    EXPECT_NE(std::string::npos,
              result.console.find(std::string("      PIC.TXT:  Unknown ") + c.verdict));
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

// A run's entries are written together when its file specification ends;
// the reports, and what is said of a later file, keep their places.
TEST_F(PipelineTest, ReportsAndErrorsStandWhereTheyStoodWhileEntriesWaitForTheirRewrite) {
  config("DISPOSITION rename\nGIF_INFO_FMT [@WID@x@HGT@]\n");
  const Bytes gif = sound_gif();
  write_file(dir.file("up/a.gif"), gif.data);
  write_file(dir.file("up/b.gif"), gif.data.substr(0, 10));  // cut: fails
  write_file(dir.file("up/b.bad"), "there before");          // so the rename fails
  write_file(dir.file("up/c.gif"), gif.data);
  write_file(dir.file("files.bbs"),
             "A.GIF   1  01-01-96  a\r\nB.GIF   1  01-01-96  b\r\nC.GIF   1  01-01-96  c\r\n");
  RunResult result = run("up/*.gif", {"-Dfiles.bbs"});
  const std::size_t a = result.console.find("      A.GIF:");
  const std::size_t error = result.console.find("ERROR: Can't rename 'UP/b.gif'");
  const std::size_t b = result.console.find("      B.GIF:");
  const std::size_t c = result.console.find("      C.GIF:");
  ASSERT_NE(std::string::npos, c) << result.console;
  EXPECT_LT(a, error) << result.console;
  EXPECT_LT(error, b) << result.console;
  EXPECT_LT(b, c) << result.console;
  const std::string list = read_file(dir.file("files.bbs"));
  EXPECT_EQ(2u, count_of(list, "[4x2]")) << list;
  EXPECT_EQ(1u, count_of(list, "B.GIF              10  01-01-96  \r\n")) << list;
}

// A list's lines share their rewrites of the list as a wildcard's files
// do: the list, and the reports with what is said between them, are as
// when each line is a run of its own.
TEST_F(PipelineTest, AListFileWritesWhatItsLinesRunOneByOneWrite) {
  const Bytes gif = sound_gif();
  // The same board twice: once for the list, once for its lines apart.
  auto make_board = [&](const std::string& root, const std::vector<std::string>& uploads) {
    make_directory(root);
    make_directory(root + "/up");
    write_file(root + "/pixvet.cfg", "DISPOSITION rename\nGIF_INFO_FMT [@WID@x@HGT@]\n");
    std::string list;
    for (const std::string& name : uploads) {
      // b.gif is cut short and fails, and its .BAD name is taken.
      write_file(root + "/up/" + name, name == "b.gif" ? gif.data.substr(0, 10) : gif.data);
      std::string entry = name;
      for (char& letter : entry) letter = char(std::toupper(static_cast<unsigned char>(letter)));
      list += entry + "   1  01-01-96  " + name + "\r\n";
    }
    write_file(root + "/up/b.bad", "there before");
    write_file(root + "/files.bbs", list + "NONE.GIF   1  01-01-96  not there\r\n");
  };
  // A run's lines from its first "Checking:" to its totals.
  auto body = [](const RunResult& result) {
    const std::size_t from = result.console.find("   Checking:");
    const std::size_t to = result.console.rfind("\n   Total files:");
    return from == std::string::npos || to == std::string::npos || to < from
               ? "(no body) " + result.console
               : result.console.substr(from, to - from);
  };
  struct Case {
    const char* what;
    std::vector<std::string> uploads;
    std::vector<std::string> lines;
    int rewrites;  // of the list by the list's run; -1: not counted
  };
  std::vector<Case> cases = {
      {"failures, misses, names one entry could take and a file met twice",
       {"a.gif", "b.gif", "c.gif", "pic", "pic.gif"},
       {"UP/A.GIF", "; a comment", "UP/NONE.GIF", "UP/B.GIF", "UP/C.GIF", "UP/PIC", "UP/PIC.GIF",
        "UP/A.GIF", "UP/*.GIF", "UP/C.GIF"},
       -1},
      {"more lines than one rewrite takes", {}, {}, 2},
  };
  for (int i = 0; i < 130; ++i) {
    char name[16];
    snprintf(name, sizeof name, "f%03d.gif", i);
    cases[1].uploads.push_back(name);
    snprintf(name, sizeof name, "UP/F%03d.GIF", i);
    cases[1].lines.push_back(name);
  }
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(cases[c].what);
    // The lines in capitals, as the command line hands a value on.
    const std::string batched = dir.file("batched" + std::to_string(c));
    const std::string apart = dir.file("apart" + std::to_string(c));
    make_board(batched, cases[c].uploads);
    make_board(apart, cases[c].uploads);
    std::string list;
    for (const std::string& line : cases[c].lines) list += line + "\r\n";
    write_file(batched + "/list.txt", list);
    std::string listed;
    {
      ScopedDirectory in(batched);
      CountCalls replaces(FileOperation::Replace);
      listed = body(run_in_process({"-Cpixvet.cfg", "-F@list.txt", "-Q", "-Dfiles.bbs"}));
      if (cases[c].rewrites >= 0) {
        EXPECT_EQ(cases[c].rewrites, replaces.calls());
      }
    }
    std::string one_by_one;
    {
      ScopedDirectory in(apart);
      for (const std::string& line : cases[c].lines) {
        if (line[0] != ';') {
          one_by_one += body(run_in_process({"-Cpixvet.cfg", "-F" + line, "-Q", "-Dfiles.bbs"}));
        }
      }
    }
    EXPECT_EQ(one_by_one, listed);
    const std::string want = read_file(apart + "/files.bbs");
    EXPECT_BYTES_EQ(want, read_file(batched + "/files.bbs"));
    // The runs did describe the files.
    EXPECT_NE(std::string::npos, want.find("[4x2]")) << want;
  }
}

TEST_F(PipelineTest, ARefusedRenameOrDeleteIsReportedAndNotClaimed) {
  struct Case {
    const char* what;
    const char* disposition;
    bool bad_exists;      // PIC.BAD is there already
    FileOperation fault;  // failed once, unless Open
    const char* error;
  } cases[] = {
      {"rename onto an existing name", "rename", true, FileOperation::Open,
       "ERROR: Can't rename 'UP/PIC.TXT' to 'PIC.BAD'\n"},
      {"rename refused", "rename", false, FileOperation::Rename,
       "ERROR: Can't rename 'UP/PIC.TXT' to 'PIC.BAD'\n"},
      {"delete refused", "delete", false, FileOperation::Delete,
       "ERROR: Can't delete 'UP/PIC.TXT'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config(std::string("FAIL_UNKNOWN Y\nDISPOSITION ") + c.disposition + "\n");
    write_file(dir.file("up/PIC.TXT"), "new");
    unlink(dir.file("up/PIC.BAD").c_str());
    if (c.bad_exists) write_file(dir.file("up/PIC.BAD"), "old");
    timing.pauses.clear();
    FaultPlan plan;
    if (c.fault != FileOperation::Open) plan.fail_call_of(c.fault, 1);
    RunResult result = run("up/*.TXT");
    EXPECT_EQ(c.fault != FileOperation::Open, plan.fired());
    EXPECT_EQ(1, result.code);
    EXPECT_NE(std::string::npos, result.console.find(c.error));
    EXPECT_NE(std::string::npos,
              result.console.find("      PIC.TXT:  Unknown  Failed  (error 1)\n"));
    EXPECT_EQ(std::string::npos, result.console.find("RENAMED!"));
    EXPECT_EQ(std::string::npos, result.console.find("DELETED!"));
    EXPECT_EQ("new", read_file(dir.file("up/PIC.TXT")));
    EXPECT_EQ(c.bad_exists, file_exists(dir.file("up/PIC.BAD")));
    if (c.bad_exists) {
      EXPECT_EQ("old", read_file(dir.file("up/PIC.BAD")));
    }
    EXPECT_EQ(1u, timing.pauses.size());
  }
}

#ifndef _WIN32  // Windows puts no file over one that is open
// A complete upload put under the name between the check and the
// disposition is no failed file: it keeps its name and every byte.
TEST_F(PipelineTest, AFilePutInTheCheckedOnesPlaceIsNeitherRenamedNorDeleted) {
  const std::string upload = sound_gif().data;
  for (const char* disposition : {"rename", "delete"}) {
    SCOPED_TRACE(disposition);
    config(std::string("FAIL_UNKNOWN Y\nDISPOSITION ") + disposition + "\n");
    write_file(dir.file("up/PIC.GIF"), "not a graphic");
    // The close of the checked file comes right before its disposition.
    AfterSearch swap(FileOperation::Close, [&] {
      write_file(dir.file("up/new.tmp"), upload);
      ASSERT_EQ(0, rename(dir.file("up/new.tmp").c_str(), dir.file("up/PIC.GIF").c_str()));
    });
    RunResult result = run("up/*.GIF");
    EXPECT_TRUE(swap.done());
    EXPECT_EQ(1, result.code);
    EXPECT_NE(std::string::npos,
              result.console.find(std::string("WARNING: File 'UP/PIC.GIF' was replaced since it "
                                              "was checked...not ") +
                                  (disposition[0] == 'r' ? "renamed" : "deleted") + "\n"))
        << result.console;
    EXPECT_EQ(upload, read_file(dir.file("up/PIC.GIF")));
    EXPECT_FALSE(file_exists(dir.file("up/PIC.BAD")));
    EXPECT_EQ(std::string::npos, result.console.find("RENAMED!"));
    EXPECT_EQ(std::string::npos, result.console.find("DELETED!"));
    unlink(dir.file("up/PIC.GIF").c_str());
  }
}
#endif

// A second check of the area meets the files the first renamed: each is
// its own BAD name already, and stays so without a word.
TEST_F(PipelineTest, AFileNamedAsItsOwnBadNameIsNotRenamedAgain) {
  config("FAIL_UNKNOWN Y\nDISPOSITION rename\n");
  write_file(dir.file("up/P4.TXT"), "not a graphic");
  RunResult first = run("up/*.*");
  EXPECT_NE(std::string::npos, first.console.find("RENAMED!"));
  ASSERT_TRUE(file_exists(dir.file("up/P4.BAD")));
  timing.pauses.clear();
  RunResult second = run("up/*.*");
  EXPECT_EQ(1, second.code);
  EXPECT_NE(std::string::npos, second.console.find("      P4.BAD:  Unknown  Failed  (error 1)\n"))
      << second.console;
  EXPECT_EQ(std::string::npos, second.console.find("ERROR")) << second.console;
  EXPECT_TRUE(timing.pauses.empty());
  EXPECT_EQ("not a graphic", read_file(dir.file("up/P4.BAD")));
}

#ifndef _WIN32  // hard links made by the test
// A hard link in the upload area to a file elsewhere: both names are one
// file, so it is checked, reported and left exactly as it is.
TEST_F(PipelineTest, AFileWithMoreThanOneNameIsCheckedButNeverCutOrRewritten) {
  config("GIF_STRIP_CMT Yes\nGIF_INFO_FMT (@WID@x@HGT@)\n");
  const std::string bytes = gif_with_comment("the other file's words").data + "junk";
  write_file(dir.file("outside.gif"), bytes);
  ASSERT_EQ(0, link(dir.file("outside.gif").c_str(), dir.file("up/A.GIF").c_str()));
  write_file(dir.file("up/B.GIF"), bytes);  // one name only: cut and stripped
  RunResult result = run("up/*.GIF");
  EXPECT_EQ(0, result.code);
  EXPECT_NE(std::string::npos,
            result.console.find(
                "WARNING: File 'UP/A.GIF' has 2 names (hard links)...not cut or rewritten\n"))
      << result.console;
  EXPECT_NE(std::string::npos, result.console.find("      A.GIF:  GIF89a  4x2x4  Passed\n"));
  EXPECT_EQ(1u, count_of(result.console, "Trimmed 4 bytes of junk"));
  EXPECT_EQ(bytes, read_file(dir.file("outside.gif")));
  struct stat info;
  ASSERT_EQ(0, stat(dir.file("up/A.GIF").c_str(), &info));
  EXPECT_EQ(2u, info.st_nlink);
  EXPECT_GT(bytes.size(), read_file(dir.file("up/B.GIF")).size());
}
#endif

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
  EXPECT_EQ(2u, count_of(result.console,
                         "WARNING: Read-only media detected...trimming/commenting disabled\n"));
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

#ifndef _WIN32  // the other node is a forked child; tests/run has a Windows twin below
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
  EXPECT_EQ(held_file_pauses(), timing.pauses);
  EXPECT_TRUE(file_exists(dir.file("up/a.txt")));
  EXPECT_EQ(std::string::npos, result.console.find("DELETED!"));
}
#endif

#ifdef _WIN32
// Another process holds the file without sharing it, the system refusing
// every open of it: retried, reported, and left as it is.
TEST_F(PipelineTest, FileHeldByAnotherProcessIsLeftAloneAndFailsTheRun) {
  config("FAIL_UNKNOWN Y\nDISPOSITION delete\n");
  write_file(dir.file("up/a.txt"), "a");
  HANDLE held = CreateFileA(dir.file("up/a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  RunResult result = run("up/*.txt");
  CloseHandle(held);
  EXPECT_EQ(1, result.code);
  EXPECT_EQ(held_file_pauses(), timing.pauses);
  EXPECT_NE(std::string::npos, result.console.find("...retry 5")) << result.console;
  EXPECT_EQ("a", read_file(dir.file("up/a.txt")));
  EXPECT_EQ(std::string::npos, result.console.find("DELETED!"));
}
#endif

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
    RunResult result =
        run("up/*.gif", retain ? std::vector<std::string>{"-R"} : std::vector<std::string>{});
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

TEST_F(PipelineTest, AReadErrorInAGraphicFailsItAndChangesNothing) {
  // A sound JPEG of more than one stream buffer, with junk after its end:
  // read to the end it passes and loses the junk.
  const Bytes jpeg = jpeg_soi()
                         .append(jpeg_jfif(1, 2))
                         .append(jpeg_comment(std::string(40000, 'c')))
                         .append(jpeg_comment(std::string(40000, 'd')))
                         .append(jpeg_dqt(0))
                         .append(jpeg_sof(0xC0, 8, 8, 16, 1))
                         .append(jpeg_flat_tables())
                         .append(jpeg_sos(1, jpeg_flat_scan(2)))
                         .append(jpeg_eoi())
                         .append(Bytes(std::string(30000, 'j')));
  const std::string list = "PIC.JPG      1234  01-01-96  A picture\r\n";
  config("FAIL_UNKNOWN Y\nDISPOSITION delete\nJPEG_INFO_FMT @WID@\nLOG_FILE pixvet.log\n");
  // The reads start-up makes before the first upload is read.
  long start_up_reads = 0;
  {
    FaultPlan count;
    run("up/*.*");
    start_up_reads = count.calls_of(FileOperation::Read);
  }
  ASSERT_GT(start_up_reads, 0);
  // The first read meets the signature, the second the middle of the file.
  for (long read : {1, 2}) {
    SCOPED_TRACE(read);
    write_file(dir.file("up/pic.jpg"), jpeg.data);
    write_file(dir.file("files.bbs"), list);
    FaultPlan plan;
    plan.fail_call_of(FileOperation::Read, start_up_reads + read);
    RunResult result = run("up/*.*", {"-Dfiles.bbs"});
    EXPECT_TRUE(plan.fired());
    EXPECT_EQ(1, result.code);
    EXPECT_NE(std::string::npos,
              result.console.find("ERROR: Read error in 'UP/pic.jpg'...file left as it is\n"));
    EXPECT_EQ(std::string::npos, result.console.find("PIC.JPG:"));
    EXPECT_BYTES_EQ(jpeg.data, read_file(dir.file("up/pic.jpg")));
    EXPECT_EQ(list, read_file(dir.file("files.bbs")));
    EXPECT_NE(std::string::npos,
              read_file(dir.file("PIXVET.LOG"))
                  .find("   *** ERROR: Read error in 'UP/pic.jpg'...file left as it is ***\r\n"));
  }
  // Without the fault the same file passes and its junk is cut.
  RunResult sound = run("up/*.*", {"-Dfiles.bbs"});
  EXPECT_EQ(0, sound.code);
  EXPECT_EQ(jpeg.size() - 30000, read_file(dir.file("up/pic.jpg")).size());
}

TEST_F(PipelineTest, WorkFilesOfAnyRunAreNoUploads) {
  config("FAIL_UNKNOWN Y\nDISPOSITION delete\n");
  const char* work_files[] = {"~PIXVET.CMT", "~pixvet.dsc", "~PiXvEt.X"};
  for (const char* name : work_files) write_file(dir.file(std::string("up/") + name), "work");
  write_file(dir.file("up/~PIXVETX.TXT"), "an upload");  // not a work name
  RunResult result = run("up/*.*");
  EXPECT_EQ(1, result.code);
  for (const char* name : work_files) {
    SCOPED_TRACE(name);
    EXPECT_EQ("work", read_file(dir.file(std::string("up/") + name)));
  }
  EXPECT_FALSE(file_exists(dir.file("up/~PIXVETX.TXT")));
  EXPECT_NE(std::string::npos, result.console.find("   Total files:       1\n"));
  EXPECT_TRUE(timing.pauses.empty());
}

TEST_F(PipelineTest, TheGraphicIsHeldFromTheCheckThroughTheCommentRewrite) {
  // The rewrite reads the stream the check opened: the only open it adds
  // is that of the new file. Reopening the graphic would let another run
  // in between.
  write_file(dir.file("gif.tpl"), "Checked");
  config("GIF_CMT_TPL gif.tpl\n");
  const Bytes gif = sound_gif();
  long opens[2] = {0, 0};
  for (int rewritten : {0, 1}) {
    SCOPED_TRACE(rewritten);
    unlink(dir.file("up/pic.gif").c_str());
    unlink(dir.file("up/pic.txt").c_str());
    write_file(dir.file(rewritten ? "up/pic.gif" : "up/pic.txt"),
               rewritten ? gif.data : "not a picture");
    FaultPlan count;
    RunResult result = run(rewritten ? "up/*.gif" : "up/*.txt");
    EXPECT_EQ(0, result.code);
    opens[rewritten] = count.calls_of(FileOperation::Open);
  }
  EXPECT_NE(gif.data, read_file(dir.file("up/pic.gif")));  // the comment went in
  EXPECT_NE(std::string::npos, read_file(dir.file("up/pic.gif")).find("Checked"));
  EXPECT_EQ(opens[0] + 1, opens[1]);
}

TEST_F(PipelineTest, AFileGoneBeforeTheWriteTestLeavesTheTestForTheNextFile) {
  // The first file is too large, whose report gives another run the time
  // to take the second away; the third tells about the medium.
  config("");
  make_sparse(dir.file("up/a.gif"), off_t(1) << 31);
  write_file(dir.file("up/b.gif"), sound_gif().data);
  write_file(dir.file("up/c.gif"), sound_gif().data + "junk");
  PauseAction other_run([this] { unlink(dir.file("up/b.gif").c_str()); });
  RunResult result = run("up/*.gif");
  EXPECT_EQ(std::string::npos, result.console.find("Read-only media detected"));
  // Gone is gone: no retries, and neither passed nor failed.
  EXPECT_NE(
      std::string::npos,
      result.console.find("WARNING: File 'UP/b.gif' is gone since the search...not checked\n"));
  EXPECT_EQ(std::string::npos, result.console.find("retry"));
  EXPECT_NE(std::string::npos, result.console.find("      Not checked:    1\n"));
  // Junk is still cut: rewriting was not turned off.
  EXPECT_EQ(sound_gif().data, read_file(dir.file("up/c.gif")));
  EXPECT_NE(std::string::npos, result.console.find("      C.GIF:  GIF89a  4x2x4  Passed\n"));
}

TEST_F(PipelineTest, AFileOf2GiBOrMoreIsReportedFailedAndLeftUntouched) {
  const std::string list = "BIG.GIF      1234  01-01-96  A picture\r\n";
  config("FAIL_UNKNOWN Y\nDISPOSITION delete\nGIF_INFO_FMT @WID@\nLOG_MODE verbose\n");
  write_file(dir.file("up/small.gif"), sound_gif().data);
  for (off_t size : {off_t(1) << 31, (off_t(1) << 32) + 5}) {
    SCOPED_TRACE(size);
    make_sparse(dir.file("up/big.gif"), size);  // zeros: it would fail as unknown
    write_file(dir.file("files.bbs"), list);
    RunResult result = run("up/*.gif", {"-Dfiles.bbs"});
    EXPECT_EQ(1, result.code);
    EXPECT_NE(std::string::npos, result.console.find("ERROR: Too large to check: 'UP/big.gif'\n"));
    EXPECT_EQ(std::string::npos, result.console.find("BIG.GIF:"));
    EXPECT_EQ(std::string::npos, result.console.find("-1"));
    EXPECT_NE(std::string::npos,
              result.console.find("   Total files:       2\n      Passed:         1\n"
                                  "      Failed:         1\n"));
    EXPECT_EQ(size, size_of(dir.file("up/big.gif")));
    EXPECT_EQ(list, read_file(dir.file("files.bbs")));
  }
}

#ifndef _WIN32  // another process writes to the held file, which Windows refuses
TEST_F(PipelineTest, AFileThatChangesWhileCheckedIsLeftAndNotCounted) {
  struct Case {
    const char* what;
    std::string bytes;  // a.* as uploaded: cut or deleted if it were checked
    const char* name;
    bool append;  // else the stamp moves
  } cases[] = {
      {"junk, growing", sound_gif().data + "junk", "a.gif", true},
      {"junk, restamped", sound_gif().data + "junk", "a.gif", false},
      {"unknown, growing", "not a picture", "a.txt", true},
      {"unknown, restamped", "not a picture", "a.txt", false},
  };
  config("FAIL_UNKNOWN Y\nDISPOSITION delete\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string("up/") + c.name);
    unlink(dir.file("up/a.gif").c_str());
    unlink(dir.file("up/a.txt").c_str());
    write_file(path, c.bytes);
    write_file(dir.file("up/z.gif"), sound_gif().data);
    // An uploader that takes no lock writes on while the check reads.
    AfterSearch uploader(FileOperation::Read, [&] {
      if (c.append) {
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(4, write(fd, "more", 4));
        close(fd);
      } else {
        struct utimbuf times = {946684710, 946684710};
        ASSERT_EQ(0, utime(path.c_str(), &times));
      }
    });
    RunResult result = run("up/*.*");
    EXPECT_TRUE(uploader.done());
    EXPECT_EQ(0, result.code);
    EXPECT_NE(std::string::npos,
              result.console.find(std::string("WARNING: File 'UP/") + c.name +
                                  "' changed while it was checked...not checked\n"));
    EXPECT_EQ(c.bytes + (c.append ? "more" : ""), read_file(path));
    EXPECT_NE(std::string::npos,
              result.console.find("   Total files:       2\n      Passed:         1\n"
                                  "      Failed:         0\n      Unknown files:  0\n"
                                  "      Not checked:    1\n"));
  }
}
#endif

#ifndef _WIN32  // symbolic links
TEST_F(PipelineTest, ANameThatStandsForAnotherFileSinceTheSearchIsLeftAlone) {
  const std::string outside = sound_gif().data + "junk";
  config("FAIL_UNKNOWN Y\nDISPOSITION delete\n");
  for (bool link : {true, false}) {
    SCOPED_TRACE(link);
    write_file(dir.file("outside.gif"), outside);
    write_file(dir.file("up/a.gif"), "uploaded");
    // Swapped in between the search and the open.
    AfterSearch swap(FileOperation::Open, [&] {
      if (link) {
        unlink(dir.file("up/a.gif").c_str());
        ASSERT_EQ(0, symlink(dir.file("outside.gif").c_str(), dir.file("up/a.gif").c_str()));
      } else {
        // Made before the old one goes, so that it cannot reuse its number.
        write_file(dir.file("up/new.tmp"), outside);
        ASSERT_EQ(0, rename(dir.file("up/new.tmp").c_str(), dir.file("up/a.gif").c_str()));
      }
    });
    RunResult result = run("up/*.gif");
    EXPECT_TRUE(swap.done());
    EXPECT_EQ(0, result.code);
    EXPECT_NE(std::string::npos,
              result.console.find(
                  "WARNING: File 'UP/a.gif' was replaced since the search...not checked\n"));
    EXPECT_EQ(outside, read_file(dir.file("outside.gif")));
    EXPECT_EQ(outside, read_file(dir.file("up/a.gif")));
    struct stat info;
    ASSERT_EQ(0, lstat(dir.file("up/a.gif").c_str(), &info));
    EXPECT_EQ(link, S_ISLNK(info.st_mode));
    EXPECT_NE(std::string::npos, result.console.find("   Total files:       1\n"));
    EXPECT_NE(std::string::npos, result.console.find("      Not checked:    1\n"));
    unlink(dir.file("up/a.gif").c_str());
  }
}
#endif

#ifndef _WIN32  // symbolic links
TEST_F(PipelineTest, TheBoardsOwnFilesInTheUploadAreaAreNeverChecked) {
  // Everything the board keeps lives among the uploads, spelled in other
  // cases than the configuration gives them; one is named through a link
  // of another name.
  const std::string board_config =
      "FAIL_UNKNOWN Y\nDISPOSITION delete\nLOG_FILE up/pixvet.log\nCMT_LOG_FILE up/comments.log\n"
      "GIF_CMT_TPL up/gif.tpl\nJPEG_CMT_TPL jpeg-link.tpl\nGIF_INFO_FMT @WID@x@HGT@\n";
  write_file(dir.file("up/Pixvet.cfg"), board_config);
  write_file(dir.file("up/gif.tpl"), "Checked");
  write_file(dir.file("up/jpeg.tpl"), "Checked");
  ASSERT_EQ(0, symlink(dir.file("up/jpeg.tpl").c_str(), dir.file("jpeg-link.tpl").c_str()));
  write_file(dir.file("up/files.bbs"), "PIC.GIF      1234  01-01-96  A picture\r\n");
  // The second line finds the description file as the first line's
  // update left it: a new file.
  write_file(dir.file("up/list.lst"), "up/*.*\nup/*.bbs\n");
  write_file(dir.file("up/pic.gif"), sound_gif().data);
  write_file(dir.file("up/pic.txt"), "not a picture");
  RunResult result = run_in_process({"-Cup/pixvet.cfg", "-F@up/list.lst", "-Dup/FILES.BBS", "-Q"});
  EXPECT_EQ(1, result.code);
  EXPECT_TRUE(timing.pauses.empty());  // nothing held by the run was tried
  EXPECT_EQ(board_config, read_file(dir.file("up/Pixvet.cfg")));
  EXPECT_EQ("Checked", read_file(dir.file("up/gif.tpl")));
  EXPECT_EQ("Checked", read_file(dir.file("up/jpeg.tpl")));
  EXPECT_EQ("up/*.*\nup/*.bbs\n", read_file(dir.file("up/list.lst")));
  EXPECT_TRUE(file_exists(dir.file("up/PIXVET.LOG")));
  EXPECT_TRUE(file_exists(dir.file("up/COMMENTS.LOG")));
  // Updated once, for the picture, and never checked itself.
  const std::string description = read_file(dir.file("up/files.bbs"));
  EXPECT_NE(std::string::npos, description.find("PIC.GIF            57  01-01-96  "));
  EXPECT_EQ(1u, count_of(description, "4x2"));
  EXPECT_FALSE(file_exists(dir.file("up/pic.txt")));
  EXPECT_EQ(2u, count_of(result.console, "      PIC."));
  EXPECT_NE(std::string::npos, result.console.find("   Total files:       2\n"));
}
#endif

#ifndef _WIN32  // devices and FIFOs made with mknod and mkfifo
TEST_F(PipelineTest, ADescriptionFileThatIsADeviceIsLeftAlone) {
  // A device node of our own, of the kind that takes what is written and
  // gives nothing back.
  ASSERT_EQ(0, mknod(dir.file("dev.bbs").c_str(), S_IFCHR | 0666, makedev(1, 3)));
  config("GIF_INFO_FMT @WID@\n");
  write_file(dir.file("up/pic.gif"), sound_gif().data);
  RunResult result = run("up/*.gif", {"-Ddev.bbs"});
  EXPECT_EQ(0, result.code);
  EXPECT_NE(std::string::npos, result.console.find("ERROR: Can't open/lock description file(s)\n"));
  EXPECT_NE(std::string::npos, result.console.find("      PIC.GIF:  GIF89a  4x2x4  Passed\n"));
  struct stat info;
  ASSERT_EQ(0, lstat(dir.file("dev.bbs").c_str(), &info));
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(makedev(1, 3), info.st_rdev);
  EXPECT_FALSE(file_exists(dir.file("~PIXVET.DSC")));
}
#endif

#ifndef _WIN32  // devices and FIFOs made with mknod and mkfifo
TEST_F(PipelineTest, AListFileThatIsNoFileEndsWith121) {
  ASSERT_EQ(0, mkfifo(dir.file("pipe.lst").c_str(), 0666));
  // Endless if it were read: zeros without end.
  ASSERT_EQ(0, mknod(dir.file("zero.lst").c_str(), S_IFCHR | 0666, makedev(1, 5)));
  config("");
  alarm(60);  // a read that never ends fails the test instead of hanging it
  for (const char* name : {"pipe.lst", "zero.lst"}) {
    SCOPED_TRACE(name);
    std::string upper = name;
    for (char& c : upper) c = char(toupper(c));
    RunResult result = run(std::string("@") + name);
    EXPECT_EQ(121, result.code);
    EXPECT_NE(
        std::string::npos,
        result.console.find(std::string("ERROR: Can't open/lock list file '@") + upper + "'\n"));
  }
  alarm(0);
}
#endif

TEST_F(PipelineTest, ListFileReadErrorIsReportedAndEndsWith121) {
  config("");
  write_file(dir.file("list.txt"), "; comments only\n");
  long reads = 0;
  {
    FaultPlan count;
    EXPECT_EQ(0, run("@list.txt").code);
    reads = count.calls_of(FileOperation::Read);
  }
  // The last read of the run is the list file's own, which finds its end.
  FaultPlan plan;
  plan.fail_call_of(FileOperation::Read, reads);
  RunResult result = run("@list.txt");
  EXPECT_TRUE(plan.fired());
  EXPECT_EQ(121, result.code);
  EXPECT_NE(std::string::npos, result.console.find("ERROR: Can't read list file '@LIST.TXT'\n"));
}

#ifndef _WIN32  // Windows takes no control characters in names
TEST_F(PipelineTest, ControlCharactersInNamesAreShownAndSplitNoLine) {
  config("LOG_FILE pixvet.log\nLOG_MODE verbose\nCMT_LOG_FILE comments.log\n");
  write_file(dir.file("up/a\nb.txt"), "x");
  write_file(dir.file("up/c\rd.gif"), gif_with_comment("hello").data);
  write_file(dir.file("list.txt"), "up/*.txt\nup/x\x1By*.gif\nup/c*.gif\n");
  RunResult result = run("@list.txt");
  EXPECT_EQ(0, result.code);
  EXPECT_NE(std::string::npos, result.console.find("\n      A^JB.TXT:  Unknown  Passed\n"));
  EXPECT_NE(std::string::npos, result.console.find("\n   Checking:  up/x^[y*.gif\n"));
  EXPECT_NE(std::string::npos,
            result.console.find("ERROR: No files found matching 'up/x^[y*.gif'\n"));
  const std::string log = read_file(dir.file("PIXVET.LOG"));
  EXPECT_NE(std::string::npos, log.find("\r\n      A^JB.TXT:  Unknown  Passed\r\n"));
  EXPECT_NE(std::string::npos,
            log.find("\r\n   *** ERROR: No files found matching 'up/x^[y*.gif' ***\r\n"));
  // Every line end in the log is one the program wrote: CR LF, nothing bare.
  EXPECT_EQ(count_of(log, "\n"), count_of(log, "\r\n"));
  EXPECT_EQ(std::string::npos, log.find('\x1B'));
  const std::string comments = read_file(dir.file("COMMENTS.LOG"));
  EXPECT_NE(std::string::npos, comments.find("***** Comment extracted from:  C^MD.GIF *****\r\n"))
      << comments;
  EXPECT_EQ(count_of(comments, "\r"), count_of(comments, "\r\n"));
}
#endif

TEST_F(PipelineTest, AKilledRunHasLeftEveryLineInItsLogs) {
  config("LOG_FILE pixvet.log\nCMT_LOG_FILE comments.log\n");
  write_file(dir.file("up/a.gif"), gif_with_comment("hello").data);
  make_sparse(dir.file("up/b.gif"), off_t(1) << 31);
  // What the disk holds at the pause after the second file's report: a
  // kill there must not lose what the first file gave.
  std::string log;
  std::string comments;
  PauseAction kill_point([&] {
    log = read_file(dir.file("PIXVET.LOG"));
    comments = read_file(dir.file("COMMENTS.LOG"));
  });
  run("up/*.gif");
  EXPECT_NE(std::string::npos, log.find(" Session: 03-07-24 14:05:09 "));
  EXPECT_NE(std::string::npos, log.find("\r\n      A.GIF:  GIF89a  4x2x4  Passed\r\n"));
  EXPECT_NE(std::string::npos, log.find("   *** ERROR: Too large to check: 'UP/b.gif' ***\r\n"));
  EXPECT_NE(std::string::npos, comments.find(" Session: 03-07-24 14:05:09 "));
  EXPECT_NE(std::string::npos,
            comments.find("***** Comment extracted from:  A.GIF *****\r\nhello\r\n"));
}

TEST_F(PipelineTest, ANormalRunWritesWhatItAlwaysWrote) {
  // Every byte of console and log, for a run that meets none of the
  // troubles above.
  config("LOG_FILE pixvet.log\nLOG_MODE verbose\nFAIL_UNKNOWN Y\nDISPOSITION rename\n");
  write_file(dir.file("up/a.gif"), sound_gif().data + std::string(5, 'j'));
  write_file(dir.file("up/b.jpg"), sound_jpeg().data);
  write_file(dir.file("up/c.txt"), "not a picture");
  RunResult result = run("up/*.*");
  EXPECT_EQ(1, result.code);
  const std::string title = IntBits == 16 ? "PixVet" : "PixVet/2";
  const std::string lines =
      "   Checking:  UP/*.*\n"
      "      A.GIF:  GIF89a  4x2x4  Passed\n"
      "         Trimmed 5 bytes of junk...\n"
      "      B.JPG:  JPEG 1.2  16x8x256  Passed\n"
      "      C.TXT:  Unknown  Failed  (error 1)  RENAMED!\n";
  const std::string totals =
      "   Total files:       3\n"
      "      Passed:         2\n"
      "      Failed:         1\n"
      "      Unknown files:  1\n";
  EXPECT_NE(std::string::npos, result.console.find(lines + "\n" + totals + "\n" + title));
  const std::string rule(IntBits == 16 ? 21 : 19, '\xC4');
  const std::string environment = IntBits == 16 ? "DOS v5+" : "OS/2";
  EXPECT_EQ(
      crlf(title + " 1.20 Session: 03-07-24 14:05:09 \xC3" + rule + "\xB4 OS: " + environment +
           "\n" + lines + totals + "   " + title + " exited with errorlevel 1\n"),
      read_file(dir.file("PIXVET.LOG")));
  EXPECT_TRUE(file_exists(dir.file("up/c.BAD")));
}

TEST_F(PipelineTest, AnEntryIsWrittenFromADirectoryDeeperThanAPathTheBuildCanName) {
  // The start directory and the upload's path together are longer than any
  // path of pixvet: the entry is written all the same.
  std::string deep = dir.path();
  for (int i = 0; i < 7; ++i) {
    deep += "/" + std::string(40, char('a' + i));
    make_directory(deep);
  }
  ASSERT_GT(deep.size(), std::size_t(MaxPath));
  ScopedDirectory there(deep);
  make_directory(deep + "/up");
  write_file(deep + "/pixvet.cfg", "GIF_INFO_FMT @WID@x@HGT@\n");
  write_file(deep + "/up/pic.gif", sound_gif().data);
  write_file(deep + "/files.bbs", "PIC.GIF      1234  01-01-96  A picture\r\n");
  RunResult result = run("up/*.gif", {"-Dfiles.bbs"});
  EXPECT_EQ(0, result.code);
  const std::string list = read_file(deep + "/files.bbs");
  EXPECT_NE(std::string::npos, list.find("4x2")) << list;
  EXPECT_EQ(std::string::npos, list.find("1234")) << list;
}

// ---------------------------------------------------------------- current files

namespace {

// A phone's photo as a JFIF file: the JFIF header, then Exif, a colour
// profile and XMP; and the same without the metadata.
Bytes jfif_photo(bool with_metadata) {
  Bytes file = jpeg_soi().append(jpeg_jfif(1, 2));
  if (with_metadata) file.append(jpeg_exif());
  file.append(jpeg_icc());
  if (with_metadata) file.append(jpeg_xmp());
  return file.append(jpeg_dqt(0))
      .append(jpeg_sof(0xC0, 8, 8, 16, 1))
      .append(jpeg_flat_tables())
      .append(jpeg_sos(1, jpeg_flat_scan(2)))
      .append(jpeg_eoi());
}

// A 24-bit BMP of 2400 x 2400, more than 16 MiB: its headers, then a hole.
void write_large_bmp(const std::string& path) {
  BmpFields fields;
  fields.width = 2400;
  fields.height = 2400;
  fields.bits = 24;
  const Bytes headers = bmp_file(fields).prefix(54);
  const off_t size = 54 + off_t(2400) * 2400 * 3;
  write_file(path, headers.data);
  ASSERT_EQ(0, truncate(path.c_str(), size));
}

}  // namespace

// Each keyword on its own, against the same file without it: absent, the
// file keeps its old result and every byte; present, the new behaviour.
TEST_F(PipelineTest, EachNewKeywordChangesNothingUntilItIsGiven) {
  BmpFields v5;
  v5.header_size = 124;
  v5.bits = 32;
  v5.compression = 3;
  struct Case {
    const char* keyword;
    const char* name;
    Bytes file;  // empty: the large BMP
    std::string old_line;
    std::string new_line;
    Bytes new_file;  // empty: unchanged
  };
  const Case cases[] = {
      {"JPEG_HEADER EXIF", "up/cam.jpg", exif_jpeg(16, 8),
       "      CAM.JPG:  JPEG 0.0  16x8x256  Failed  (error 27)\n",
       "      CAM.JPG:  JPEG Exif  16x8x256  Passed\n", Bytes()},
      {"JPEG_HEADER any", "up/cam.jpg", exif_jpeg(16, 8),
       "      CAM.JPG:  JPEG 0.0  16x8x256  Failed  (error 27)\n",
       "      CAM.JPG:  JPEG Exif  16x8x256  Passed\n", Bytes()},
      {"JPEG_STRIP_META Yes", "up/phone.jpg", jfif_photo(true),
       "      PHONE.JPG:  JPEG 1.2  16x8x256  Passed\n",
       "      PHONE.JPG:  JPEG 1.2  16x8x256  Passed\n         Metadata removed...\n"
       "         Original size / new size:  " +
           std::to_string(jfif_photo(true).size()) + " / " +
           std::to_string(jfif_photo(false).size()) + "\n",
       jfif_photo(false)},
      {"BMP_MODERN Y", "up/v5.bmp", bmp_file(v5),
       "      V5.BMP:  BMP (OS/2 1.x)  0x0x0  Failed  (error 40)\n",
       "      V5.BMP:  BMP (Windows V5)  4x2x16M  Passed\n", Bytes()},
      {"BMP_MODERN Y", "up/large.bmp", Bytes(), "      LARGE.BMP:  Unknown  Passed\n",
       "      LARGE.BMP:  BMP (Windows)  2400x2400x16M  Passed\n", Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    for (bool given : {false, true}) {
      SCOPED_TRACE(given);
      std::filesystem::remove_all(dir.file("up"));
      make_directory(dir.file("up"));
      if (c.file.size() == 0) {
        write_large_bmp(dir.file(c.name));
      } else {
        write_file(dir.file(c.name), c.file.data);
      }
      const std::string before = read_file(dir.file(c.name));
      config(given ? std::string(c.keyword) + "\n" : std::string("; nothing new\n"));
      RunResult result = run("up/*.*");
      EXPECT_NE(std::string::npos, result.console.find(given ? c.new_line : c.old_line))
          << result.console;
      const std::string after = read_file(dir.file(c.name));
      if (given && c.new_file.size() != 0) {
        EXPECT_BYTES_EQ(c.new_file.data, after);
      } else {
        EXPECT_TRUE(before == after) << first_difference(before, after);
      }
    }
  }
}

// Each metadata strip against the same file without its keyword and with
// it set to No: both runs print, log and leave every byte as before. Given,
// the file loses its metadata, the console says so and the JSON log's
// field is true.
TEST_F(PipelineTest, MetadataStripsChangeNothingUntilGiven) {
  const Bytes frame = jpeg_dqt(0)
                          .append(jpeg_sof(0xC0, 8, 8, 16, 1))
                          .append(jpeg_flat_tables())
                          .append(jpeg_sos(1, jpeg_flat_scan(2)))
                          .append(jpeg_eoi());
  const Bytes phone = jpeg_soi()
                          .append(jpeg_jfif(1, 2))
                          .append(jpeg_maker_app0())
                          .append(jpeg_exif())
                          .append(jpeg_icc())
                          .append(jpeg_iptc())
                          .append(jpeg_adobe())
                          .append(frame);
  const Bytes phone_left =
      jpeg_soi().append(jpeg_jfif(1, 2)).append(jpeg_icc()).append(jpeg_adobe()).append(frame);
  struct Case {
    const char* base;  // in every run of the case
    const char* keyword;
    const char* no;
    const char* name;
    Bytes file;
    Bytes want;
    std::string line;  // the file's line, as the console shows it without the keyword
  };
  const Bytes png_head = png_signature().append(png_ihdr(4, 2, 8, 2));
  const Bytes png_rest = png_idat(4, 2, 8, 2).append(png_iend());
  const Bytes gif_head = gif_screen("89a", 4, 2, GlobalTableOf4).append(gif_color_table(4));
  const Bytes gif_rest = gif_image(0, 0, 4, 2).u8(0x3B);
  const Case cases[] = {
      {"", "JPEG_STRIP_META ALL", "JPEG_STRIP_META No", "up/phone.jpg", phone, phone_left,
       "      PHONE.JPG:  JPEG 1.2  16x8x256  Passed\n"},
      {"PNG_CHECK Y\n", "PNG_STRIP_META Y", "PNG_STRIP_META No", "up/phone.png",
       Bytes(png_head).append(png_exif()).append(png_rest), Bytes(png_head).append(png_rest),
       "      PHONE.PNG:  PNG  4x2x16M  Passed\n"},
      {"", "GIF_STRIP_META Y", "GIF_STRIP_META No", "up/edit.gif",
       Bytes(gif_head).append(gif_xmp(xmp_packet())).append(gif_rest),
       Bytes(gif_head).append(gif_rest), "      EDIT.GIF:  GIF89a  4x2x4  Passed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    std::string console[2];
    std::string json[2];
    for (int run_number = 0; run_number < 2; ++run_number) {
      write_file(dir.file(c.name), c.file.data);
      std::filesystem::remove(dir.file("RUN.JSN"));
      config(std::string(c.base) + "JSON_LOG run.jsn\n" +
             (run_number == 1 ? std::string(c.no) + "\n" : std::string()));
      RunResult result = run("up/*.*");
      console[run_number] = result.console;
      json[run_number] = read_file(dir.file("RUN.JSN"));
      EXPECT_BYTES_EQ(c.file.data, read_file(dir.file(c.name)));
    }
    EXPECT_NE(std::string::npos, console[0].find(c.line)) << console[0];
    EXPECT_TRUE(console[0] == console[1]) << first_difference(console[0], console[1]);
    EXPECT_TRUE(json[0] == json[1]) << first_difference(json[0], json[1]);
    EXPECT_NE(std::string::npos, json[0].find("\"metadata_removed\":false")) << json[0];

    write_file(dir.file(c.name), c.file.data);
    std::filesystem::remove(dir.file("RUN.JSN"));
    config(std::string(c.base) + "JSON_LOG run.jsn\n" + c.keyword + "\n");
    RunResult given = run("up/*.*");
    EXPECT_BYTES_EQ(c.want.data, read_file(dir.file(c.name)));
    const std::string lines =
        c.line + "         Metadata removed...\n" +
        "         Original size / new size:  " + std::to_string(c.file.size()) + " / " +
        std::to_string(c.want.size()) + "\n";
    EXPECT_NE(std::string::npos, given.console.find(lines)) << given.console;
    EXPECT_NE(std::string::npos, read_file(dir.file("RUN.JSN")).find("\"metadata_removed\":true"));
  }
}

// All three at once, with the description file: the entry takes the new
// size and the colour text of the new variants.
TEST_F(PipelineTest, CameraPhotoAndCurrentBmpPassWithTheirDescriptions) {
  config(
      "JPEG_HEADER Any\nJPEG_STRIP_META Y\nBMP_MODERN Y\nJPEG_INFO_FMT [@WID@x@HGT@ @NSIZE@]\n"
      "BMP_INFO_FMT [@WID@x@HGT@x@SCOL@]\nLOG_FILE pixvet.log\nLOG_MODE verbose\n");
  // An editor's file: XMP, and neither the JFIF header nor Exif.
  const Bytes camera = jpeg_soi()
                           .append(jpeg_xmp())
                           .append(jpeg_dqt(0))
                           .append(jpeg_sof(0xC0, 8, 8, 16, 1))
                           .append(jpeg_flat_tables())
                           .append(jpeg_sos(1, jpeg_flat_scan(2)))
                           .append(jpeg_eoi());
  const Bytes stripped = jpeg_soi()
                             .append(jpeg_dqt(0))
                             .append(jpeg_sof(0xC0, 8, 8, 16, 1))
                             .append(jpeg_flat_tables())
                             .append(jpeg_sos(1, jpeg_flat_scan(2)))
                             .append(jpeg_eoi());
  BmpFields v4;
  v4.header_size = 108;
  v4.width = 5;
  v4.height = 3;
  v4.bits = 32;
  v4.compression = 6;
  write_file(dir.file("up/cam.jpg"), camera.data);
  write_file(dir.file("up/v4.bmp"), bmp_file(v4).data);
  write_file(dir.file("files.bbs"),
             "CAM.JPG   1  01-01-96  holiday\r\nV4.BMP   1  01-01-96  logo\r\n");
  RunResult result = run("up/*.*", {"-Dfiles.bbs"});
  EXPECT_EQ(0, result.code) << result.console;
  EXPECT_EQ(std::string::npos, result.console.find("ERROR")) << result.console;
  const std::string lines =
      "      CAM.JPG:  JPEG -  16x8x256  Passed\n"
      "         Metadata removed...\n"
      "         Original size / new size:  " +
      std::to_string(camera.size()) + " / " + std::to_string(stripped.size()) +
      "\n"
      "      V4.BMP:  BMP (Windows V4)  5x3x16M  Passed\n";
  EXPECT_NE(std::string::npos, result.console.find(lines)) << result.console;
  EXPECT_NE(std::string::npos, read_file(dir.file("PIXVET.LOG")).find(crlf(lines)));
  EXPECT_BYTES_EQ(stripped.data, read_file(dir.file("up/cam.jpg")));
  const std::string description = read_file(dir.file("files.bbs"));
  EXPECT_NE(std::string::npos, description.find("[16x8 " + std::to_string(stripped.size()) + "]"))
      << description;
  EXPECT_NE(std::string::npos, description.find("[5x3x16M]")) << description;
}

TEST_F(PipelineTest, ReadOnlyMediaTurnTheMetadataStripOff) {
  config("JPEG_STRIP_META Y\nPNG_CHECK Y\nPNG_STRIP_META Y\nGIF_STRIP_META Y\n");
  make_directory(dir.file("ro"));
  write_file(dir.file("ro/a.txt"), "a");
  chmod(dir.file("ro/a.txt").c_str(), 0444);
  write_file(dir.file("ro/b.jpg"), jfif_photo(true).data);
  const Bytes png_with = png_signature()
                             .append(png_ihdr(4, 2, 8, 2))
                             .append(png_exif())
                             .append(png_idat(4, 2, 8, 2))
                             .append(png_iend());
  const Bytes gif = gif_screen("89a", 4, 2, GlobalTableOf4)
                        .append(gif_color_table(4))
                        .append(gif_xmp(xmp_packet()))
                        .append(gif_image(0, 0, 4, 2))
                        .u8(0x3B);
  write_file(dir.file("ro/c.png"), png_with.data);
  write_file(dir.file("ro/d.gif"), gif.data);
  RunResult result = run("ro/*.*");
  EXPECT_NE(
      std::string::npos,
      result.console.find("WARNING: Read-only media detected...trimming/commenting disabled"));
  EXPECT_EQ(std::string::npos, result.console.find("ERROR")) << result.console;
  EXPECT_EQ(std::string::npos, result.console.find("Metadata removed")) << result.console;
  EXPECT_EQ(0, run_state.settings.jpeg_strip_meta);
  EXPECT_EQ(0, run_state.settings.png_strip_meta);
  EXPECT_EQ(0, run_state.settings.gif_strip_meta);
  EXPECT_BYTES_EQ(jfif_photo(true).data, read_file(dir.file("ro/b.jpg")));
  EXPECT_BYTES_EQ(png_with.data, read_file(dir.file("ro/c.png")));
  EXPECT_BYTES_EQ(gif.data, read_file(dir.file("ro/d.gif")));
}

// With a comment template the rewrite that inserts the comment takes the
// metadata out too: one rewrite, no error.
TEST_F(PipelineTest, CommentTemplateAndMetadataStripMakeOneRewrite) {
  config("JPEG_STRIP_META Y\nJPEG_CMT_TPL jpeg.tpl\n");
  write_file(dir.file("jpeg.tpl"), "checked");
  write_file(dir.file("up/phone.jpg"), jfif_photo(true).data);
  RunResult result = run("up/*.*");
  EXPECT_EQ(0, result.code);
  EXPECT_EQ(std::string::npos, result.console.find("ERROR")) << result.console;
  EXPECT_NE(std::string::npos, result.console.find("      PHONE.JPG:  JPEG 1.2  16x8x256  Passed\n"
                                                   "         Metadata removed...\n"))
      << result.console;
  const Bytes want = jpeg_soi()
                         .append(jpeg_jfif(1, 2))
                         .append(jpeg_icc())
                         .append(jpeg_dqt(0))
                         .append(jpeg_sof(0xC0, 8, 8, 16, 1))
                         .append(jpeg_comment("checked"))
                         .append(jpeg_flat_tables())
                         .append(jpeg_sos(1, jpeg_flat_scan(2)))
                         .append(jpeg_eoi());
  EXPECT_BYTES_EQ(want.data, read_file(dir.file("up/phone.jpg")));
}
