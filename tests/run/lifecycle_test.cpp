// (tests/run/lifecycle_test.cpp)
// Whole runs: switches, start-up failures, the closing lines and the log.
#include "run/lifecycle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32  // devices and FIFOs made by the tests, fork
#include <sys/sysmacros.h>
#include <sys/wait.h>
#endif

#include <string>

#include "run/run_state.h"
#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/temp_dir.h"

namespace {

std::string banner() {
  return IntBits == 16 ? "\nPixVet - GIF/JPEG/BMP File Checker - Version 1.20 (16-bit DOS)\n"
                       : "\nPixVet/2 - GIF/JPEG/BMP File Checker - Version 1.20 (32-bit OS/2)\n";
}

std::string title() { return IntBits == 16 ? "PixVet" : "PixVet/2"; }

std::string closing(bool success, int code) {
  return "\n" + title() + " 1.20 ran " + (success ? "" : "un") +
         "successfully.  Exit code: " + std::to_string(code) + "\n";
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class RunTest : public ::testing::Test {
 protected:
  RunTest() : here_(dir.path()) { make_directory(dir.file("up")); }
  void config(const std::string& text) { write_file(dir.file("pixvet.cfg"), text); }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

}  // namespace

TEST_F(RunTest, FewerThanTwoArgumentsPrintUsageAndEndWith99) {
  const std::string command = IntBits == 16 ? "PIXVET" : "PIXVET2";
  for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"-Cpixvet.cfg"}}) {
    RunResult run = run_in_process(args);
    EXPECT_EQ(99, run.code);
    // Batch authors read this text; every byte of it stays as shipped.
    EXPECT_EQ(
        banner() + "Command-line syntax:\n\n" + command +
            " -Cconfig.ext -Fd:\\path\\graphic.ext [-Dd:\\path\\descrip.ext] [-I]\n"
            "   [-R] [-Q]\n\n"
            "   -C  filename of the configuration file\n"
            "   -F  full path and filename of the graphic file(s) to be checked (a list\n"
            "       file may be passed denoted by a '@' prefix)\n"
            "   -D  full path and filename of the description file to be updated  [optional]\n"
            "   -I  extract image parameters only (no checking)  [optional]\n"
            "   -R  retain original graphic file date stamp(s)  [optional]\n"
            "   -Q  quiets beep on error  [optional]\n",
        run.console);
  }
}

std::string usage_text() {
  const std::string command = IntBits == 16 ? "PIXVET" : "PIXVET2";
  return "Command-line syntax:\n\n" + command +
         " -Cconfig.ext -Fd:\\path\\graphic.ext [-Dd:\\path\\descrip.ext] [-I]\n"
         "   [-R] [-Q]\n\n"
         "   -C  filename of the configuration file\n"
         "   -F  full path and filename of the graphic file(s) to be checked (a list\n"
         "       file may be passed denoted by a '@' prefix)\n"
         "   -D  full path and filename of the description file to be updated  [optional]\n"
         "   -I  extract image parameters only (no checking)  [optional]\n"
         "   -R  retain original graphic file date stamp(s)  [optional]\n"
         "   -Q  quiets beep on error  [optional]\n";
}

TEST_F(RunTest, HelpAndVersionAnswerAndEndWith0) {
  config("");
  // The manual as it is where the program runs: a manual page, or the text
  // file beside pixvet2.exe.
  char own[MaxPath + 1];
  ASSERT_EQ(0, program_path(own, sizeof own));
  const std::string own_path = own;
  const std::string manual =
      has_manual_pages() ? std::string("man ") + (IntBits == 16 ? "pixvet" : "pixvet2")
                         : own_path.substr(0, own_path.find_last_of("\\/") + 1) + "PIXVET2.TXT";
  const std::string help = banner() + usage_text() +
                           "\nThe configuration keywords, exit codes and result codes: " + manual +
                           "\n";
  const std::string version = banner().substr(1);  // the line without the blank one before
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"--help"}, help},
      {{"--version"}, version},
      {{"-Cpixvet.cfg", "-Fup/*.*", "--help"}, help},  // nothing is run
      {{"--version", "--help"}, help},
      {{"-X", "--version"}, version},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult run = run_in_process(c.args);
    EXPECT_EQ(0, run.code);
    EXPECT_EQ(c.want, run.console);
  }
  EXPECT_TRUE(timing.pauses.empty());
}

TEST_F(RunTest, OtherSpellingsOfHelpKeepTheUsageAndItsCodes) {
  config("");
  struct Case {
    std::vector<std::string> args;
    int want;
    std::string console;
  } cases[] = {
      {{"-h"}, 99, banner() + usage_text()},
      {{"-?"}, 99, banner() + usage_text()},
      {{"--HELP"}, 99, banner() + usage_text()},
      {{"-Cpixvet.cfg", "-h"}, 101, banner() + "ERROR: Invalid command-line parameter\n"},
      {{"-Cpixvet.cfg", "-?"}, 101, banner() + "ERROR: Invalid command-line parameter\n"},
      {{"-Cpixvet.cfg", "--helpme"}, 101, banner() + "ERROR: Invalid command-line parameter\n"},
      {{"-Cpixvet.cfg", "-version"}, 101, banner() + "ERROR: Invalid command-line parameter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult run = run_in_process(c.args);
    EXPECT_EQ(c.want, run.code);
    EXPECT_EQ(c.console, run.console);
  }
}

TEST_F(RunTest, ErrorPauseSetsTheWaitOfEveryReportOfTheRun) {
  // A list file that is not there: five retries and the final error. The
  // tries stay about three seconds apart whatever the reports pause.
  std::vector<int> one_second;
  for (int retry = 0; retry < 5; ++retry) one_second.insert(one_second.end(), {18, 37});
  one_second.push_back(18);
  struct Case {
    std::string config;
    std::vector<int> pauses;
    int told;  // "(Pausing" lines
    const char* line;
  } cases[] = {
      {"", std::vector<int>(6, 55), 6, "(Pausing 3 seconds)"},
      {"ERROR_PAUSE 0\n", std::vector<int>(5, 55), 0, "(Pausing"},
      {"ERROR_PAUSE 1\n", one_second, 6, "(Pausing 1 seconds)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    timing.pauses.clear();
    config(c.config);
    RunResult run = run_in_process({"-Cpixvet.cfg", "-F@nolist.txt", "-Q"});
    EXPECT_EQ(121, run.code);
    EXPECT_EQ(c.pauses, timing.pauses);
    EXPECT_EQ(c.told, count_of(run.console, c.line));
  }
  // A warning on a line before ERROR_PAUSE waits as the file says.
  for (const char* later : {"ERROR_PAUSE 0\n", "ERROR_PAUSE 5\nERROR_PAUSE 0\n"}) {
    SCOPED_TRACE(later);
    timing.pauses.clear();
    config(std::string("NO_SUCH_KEYWORD 1\n") + later);
    RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
    EXPECT_NE(std::string::npos,
              run.console.find("   WARNING: Unknown configuration parameter 'NO_SUCH_KEYWORD'\n"
                               "   Checking:"));
    EXPECT_EQ(0, count_of(run.console, "(Pausing"));
    EXPECT_TRUE(timing.pauses.empty());
  }
  // A bad value warns with the pause it then takes, and the run goes on.
  timing.pauses.clear();
  config("ERROR_PAUSE 600\n");
  write_file(dir.file("up/a.txt"), "hello");
  RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
  EXPECT_EQ(0, run.code);
  EXPECT_NE(std::string::npos,
            run.console.find("   WARNING: ERROR_PAUSE 600 is not a pause (0-60 seconds), 3 used\n"
                             "   (Pausing 3 seconds)\n"));
  EXPECT_EQ(std::vector<int>{55}, timing.pauses);
}

TEST_F(RunTest, WithoutConfigurationOrFileSpecificationPrintsUsage) {
  config("");
  EXPECT_EQ(99, run_in_process({"-Cpixvet.cfg", "-Q"}).code);
  EXPECT_EQ(99, run_in_process({"-Fup/*.*", "-R"}).code);
}

TEST_F(RunTest, InvalidSwitchEndsWith101WhateverCameBefore) {
  config("");
  for (const char* bad : {"-X", "-", "x", "-1"}) {
    SCOPED_TRACE(bad);
    RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", bad, "-Q"});
    EXPECT_EQ(101, run.code);
    EXPECT_EQ(banner() + "ERROR: Invalid command-line parameter\n", run.console);
  }
  EXPECT_TRUE(timing.pauses.empty());
}

TEST_F(RunTest, MissingConfigurationEndsUnsuccessfullyWith102) {
  // /c works like -C, and the value is upper-cased.
  RunResult run = run_in_process({"/cboard.cfg", "-Fup/*.*", "-Q"});
  EXPECT_EQ(102, run.code);
  EXPECT_NE(std::string::npos,
            run.console.find("\n   ERROR: Can't find configuration file 'BOARD.CFG'\n"
                             "   (Pausing 3 seconds)\n"));
  EXPECT_TRUE(ends_with(run.console, closing(false, 102)));
  EXPECT_EQ(1u, timing.pauses.size());
  EXPECT_EQ(0, timing.beeps);  // -Q
}

TEST_F(RunTest, ErrorReportsBeepUnlessQuiet) {
  run_in_process({"-Cmissing.cfg", "-Fup/*.*"});
  EXPECT_EQ(1, timing.beeps);
  ASSERT_EQ(1u, timing.pauses.size());
  EXPECT_EQ(55, timing.pauses[0]);
}

TEST_F(RunTest, LogHoldsHeaderMainLinesAndExitLine) {
  config("LOG_FILE pixvet.log\nGOOD_ERRLEV 7\n");
  write_file(dir.file("up/a.txt"), "hello");
  RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*"});
  EXPECT_EQ(7, run.code);
  EXPECT_TRUE(ends_with(run.console, closing(true, 7)));
  const std::string environment = IntBits == 16 ? "DOS v5+" : "OS/2";
  const std::string rule(IntBits == 16 ? 21 : 19, '\xC4');
  EXPECT_EQ(crlf(title() + " 1.20 Session: 03-07-24 14:05:09 \xC3" + rule +
                 "\xB4 OS: " + environment + "\n" + "      A.TXT:  Unknown  Passed\n" + "   " +
                 title() + " exited with errorlevel 7\n"),
            read_file(dir.file("PIXVET.LOG")));
}

TEST_F(RunTest, InfoOnlyIsNotedInTheLogAndKeepsTheCommentLogShut) {
  config("LOG_FILE pixvet.log\nCMT_LOG_FILE comments.log\n");
  write_file(dir.file("up/a.txt"), "hello");
  // -ixyz is -I: further characters are ignored.
  EXPECT_EQ(0, run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-ixyz"}).code);
  EXPECT_NE(
      std::string::npos,
      read_file(dir.file("PIXVET.LOG")).find("\r\n   Extracting image parameters only...\r\n"));
  EXPECT_FALSE(file_exists(dir.file("COMMENTS.LOG")));
}

TEST_F(RunTest, FailErrlevOf99OrMoreClosesUnsuccessfully) {
  config("FAIL_UNKNOWN yes\nFAIL_ERRLEV 99\n");
  write_file(dir.file("up/a.txt"), "hello");
  RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*"});
  EXPECT_EQ(99, run.code);
  EXPECT_TRUE(ends_with(run.console, closing(false, 99)));
}

TEST_F(RunTest, ErrorlevelsAreAByteOfThePlainIntegerOfTheBuild) {
  struct Case {
    std::string config;
    bool fails;  // the one file fails
    int want;
    std::string warning;  // empty: none
  } cases[] = {
      // 256 would reach the batch file as 0: success.
      {"FAIL_ERRLEV 256\n", true, 1, "FAIL_ERRLEV 256 is not an errorlevel (0-255), 1 used"},
      {"GOOD_ERRLEV 257\n", false, 0, "GOOD_ERRLEV 257 is not an errorlevel (0-255), 0 used"},
      {"FAIL_ERRLEV 255\n", true, 255, ""},
      // pixvet reads 65537 as its 16-bit integer 1, an errorlevel; pixvet2
      // reads 65537.
      {"GOOD_ERRLEV 65537\n", false, IntBits == 16 ? 1 : 0,
       IntBits == 16 ? "" : "GOOD_ERRLEV 65537 is not an errorlevel (0-255), 0 used"},
  };
  write_file(dir.file("up/a.txt"), "hello");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    config(c.config + (c.fails ? "FAIL_UNKNOWN Y\n" : ""));
    RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
    EXPECT_EQ(c.want, run.code);
    if (c.warning.empty()) {
      EXPECT_EQ(std::string::npos, run.console.find("WARNING"));
    } else {
      EXPECT_NE(std::string::npos, run.console.find("\n   WARNING: " + c.warning + "\n"));
    }
  }
}

#ifndef _WIN32  // devices and FIFOs made with mknod and mkfifo
TEST_F(RunTest, AConfigurationThatIsNoFileEndsWith102) {
  ASSERT_EQ(0, mkfifo(dir.file("pipe.cfg").c_str(), 0666));
  // A device of our own that gives zeros without end if it is read.
  ASSERT_EQ(0, mknod(dir.file("zero.cfg").c_str(), S_IFCHR | 0666, makedev(1, 5)));
  alarm(60);  // a read that never ends fails the test instead of hanging it
  for (const char* name : {"pipe.cfg", "zero.cfg"}) {
    SCOPED_TRACE(name);
    std::string upper = name;
    for (char& c : upper) c = char(toupper(c));
    RunResult run = run_in_process({std::string("-C") + name, "-Fup/*.*", "-Q"});
    EXPECT_EQ(102, run.code);
    EXPECT_NE(std::string::npos,
              run.console.find("ERROR: Can't find configuration file '" + upper + "'\n"));
    EXPECT_TRUE(ends_with(run.console, closing(false, 102)));
  }
  alarm(0);
}
#endif

TEST_F(RunTest, StartUpFailuresEndWithTheirCodes) {
  struct Case {
    const char* what;
    std::string config;
    std::vector<std::string> args;
    int want;
    const char* message;
  } cases[] = {
      {"log file", "LOG_FILE nowhere/pixvet.log\n", {}, 111, "Can't open/lock log file"},
      {"comment log", "CMT_LOG_FILE nowhere/c.log\n", {}, 161, "Can't open/lock comment log file"},
      {"list file", "", {"-F@nolist.txt"}, 121, "Can't open/lock list file '@NOLIST.TXT'"},
      {"GIF minimum",
       "GIF_MIN_RES 640x480\n",
       {},
       121,
       "Invalid minimum GIF resolution definition"},
      {"JPEG minimum", "JPEG_MIN_RES 640\n", {}, 122, "Invalid minimum JPEG resolution definition"},
      {"BMP minimum", "BMP_MIN_RES\n", {}, 123, "Invalid minimum BMP resolution definition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config(c.config);
    std::vector<std::string> args = {"-Cpixvet.cfg", "-Q"};
    args.push_back(c.args.empty() ? "-Fup/*.*" : c.args[0]);
    RunResult run = run_in_process(args);
    EXPECT_EQ(c.want, run.code);
    EXPECT_NE(std::string::npos, run.console.find(std::string("ERROR: ") + c.message + "\n"));
    EXPECT_TRUE(ends_with(run.console, closing(false, c.want)));
  }
}

TEST_F(RunTest, AFileThatCannotBeOpenedIsRetriedFiveTimes) {
  config("LOG_FILE nowhere/pixvet.log\n");
  RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
  EXPECT_EQ(111, run.code);
  for (int retry = 1; retry <= 5; ++retry) {
    EXPECT_NE(std::string::npos,
              run.console.find("Can't open 'NOWHERE/PIXVET.LOG'...retry " + std::to_string(retry)));
  }
  EXPECT_EQ(std::string::npos, run.console.find("...retry 6"));
  EXPECT_EQ(6u, timing.pauses.size());  // five retries and the final report
}

#ifndef _WIN32  // directories in the Linux host's form
TEST_F(RunTest, StartDirectoryGetsOneSeparator) {
  run_in_process({"-Cmissing.cfg", "-Fup/*.*", "-Q"});
  EXPECT_EQ(dir.path() + "/", std::string(run_state.start_directory));
  {
    ScopedDirectory root("/");
    run_in_process({"-Cmissing.cfg", "-Fup/*.*", "-Q"});
    EXPECT_EQ("/", std::string(run_state.start_directory));
  }
}
#endif

#ifndef _WIN32  // the program's own path from /proc
TEST_F(RunTest, ConfigurationIsFoundBesideTheProgram) {
  // The test binary is the program here; its directory is the build's.
  char own[4096];
  ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
  ASSERT_GT(length, 0);
  own[length] = 0;
  std::string beside = std::string(own).substr(0, std::string(own).rfind('/') + 1);
  std::string name = "PIXVET-BESIDE-" + std::to_string(getpid()) + ".CFG";
  write_file(beside + name, "GOOD_ERRLEV 5\n");
  write_file(dir.file("up/a.txt"), "hello");
  RunResult run = run_in_process({"-C" + name, "-Fup/*.*"});
  unlink((beside + name).c_str());
  EXPECT_EQ(5, run.code);
}
#endif

TEST_F(RunTest, ProgramDirectoryIsTakenWholeFromALongPath) {
  // 136 characters up to the program's name: longer than pixvet's split_path
  // keeps of a directory, short enough for its full paths.
  std::string home = dir.path() + "/";
  ASSERT_LT(home.size(), 120u);
  home += std::string(135 - home.size(), 'p') + "/";
  ASSERT_EQ(136u, home.size());
  make_directory(home);
  write_file(home + "B.CFG", "FAIL_ERRLEV 6\n");
  run_state = RunState{};
  EXPECT_EQ(0, start_up((home + "pixvet").c_str(), "B.CFG"));
  EXPECT_EQ(home, std::string(run_state.program_directory));
  EXPECT_EQ(6, run_state.settings.fail_errlev);
  release_block(run_state.disk_buffer);
  run_state.disk_buffer = nullptr;
}

#ifndef _WIN32  // directories in the Linux host's form
TEST(ChangeToDirectoryOf, MakesTheDirectoryPartCurrent) {
  TempDir dir;
  make_directory(dir.file("Up/Sub"));
  ScopedDirectory here(dir.path());
  struct Case {
    std::string path;
    Int want;
    std::string where;  // the current directory afterwards
  } cases[] = {
      {"", 0, dir.path()},
      {"FILE.GIF", 0, dir.path()},
      {"UP/SUB/FILE.GIF", 0, dir.path() + "/Up/Sub"},
      {"C:" + dir.path() + "\\UP\\FILE.GIF", 0, dir.path() + "/Up"},
      {dir.path() + "/", 0, dir.path()},
      {"/", 0, "/"},
      {"NOWHERE/FILE.GIF", -1, dir.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedDirectory back(dir.path());
    EXPECT_EQ(c.want, change_to_directory_of(c.path.c_str()));
    char now[4096];
    ASSERT_NE(nullptr, getcwd(now, sizeof now));
    EXPECT_EQ(c.where, std::string(now));
  }
}
#endif

TEST(RealProgram, EndsWithTheExitCodesABatchFileTests) {
  TempDir dir;
  make_directory(dir.file("up"));
  write_file(dir.file("up/a.txt"), "hello");
  write_file(dir.file("good.cfg"), "GOOD_ERRLEV 7\n");
  write_file(dir.file("fail.cfg"), "FAIL_UNKNOWN Y\nFAIL_ERRLEV 9\nDISPOSITION none\n");

  RunResult usage = run_real_program({}, dir.path());
  EXPECT_EQ(99, usage.code);
  EXPECT_NE(std::string::npos, usage.raw.find("Command-line syntax:\r\n"));

  EXPECT_EQ(101, run_real_program({"-Cgood.cfg", "-Z"}, dir.path()).code);

  RunResult good = run_real_program({"-Cgood.cfg", "-Fup/*.*"}, dir.path());
  EXPECT_EQ(7, good.code);
  EXPECT_TRUE(ends_with(good.console, closing(true, 7)));

  RunResult version = run_real_program({"--version"}, dir.path());
  EXPECT_EQ(0, version.code);
  EXPECT_EQ(banner().substr(1), version.console);
  EXPECT_EQ(0, run_real_program({"--help"}, dir.path()).code);

  RunResult fail = run_real_program({"-Cfail.cfg", "-FUP/*.TXT"}, dir.path());
  EXPECT_EQ(9, fail.code);
  EXPECT_NE(std::string::npos, fail.console.find("      A.TXT:  Unknown  Failed  (error 1)\n"));
}
