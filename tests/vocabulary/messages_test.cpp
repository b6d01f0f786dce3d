// (tests/vocabulary/messages_test.cpp)
// Error reports and console lines, and how names are shown in them.
#include "vocabulary/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/log_channel.h"
#include "tests/support/temp_dir.h"

namespace {

class Messages : public ::testing::Test {
 protected:
  void open_log(bool verbose) { log_channel.open(dir.file("log"), verbose); }
  std::string log() { return log_channel.text(); }

  TempDir dir;
  FakeTiming timing;
  LogChannel log_channel;
};

}  // namespace

TEST_F(Messages, ErrorReportGoesToConsoleAndLogThenBeepsAndPauses) {
  open_log(false);
  ConsoleCapture capture;
  error_report(Severity::Error, "Can't open '%s'...retry %d", "A.GIF", 2);
  error_report(Severity::Warning, "%s", "careful");
  EXPECT_EQ(crlf("\n   ERROR: Can't open 'A.GIF'...retry 2\n   (Pausing 3 seconds)\n"
                 "\n   WARNING: careful\n   (Pausing 3 seconds)\n"),
            capture.text());
  EXPECT_EQ(crlf("   *** ERROR: Can't open 'A.GIF'...retry 2 ***\n   *** WARNING: careful ***\n"),
            log());
  EXPECT_EQ(2, timing.beeps);
  EXPECT_EQ((std::vector<int>{55, 55}), timing.pauses);
}

TEST_F(Messages, QuietLeavesOutOnlyTheBeep) {
  set_message_channel(MessageChannel{nullptr, "", false, true, EnvironmentKind::Windows});
  ConsoleCapture capture;
  error_report(Severity::Error, "x");
  EXPECT_NE(std::string::npos, capture.text().find("(Pausing 3 seconds)"));
  EXPECT_EQ(0, timing.beeps);
  EXPECT_EQ((std::vector<int>{55}), timing.pauses);
  EXPECT_EQ((std::vector<EnvironmentKind>{EnvironmentKind::Windows}), timing.pause_kinds);
}

TEST_F(Messages, LongMessagesAreCutAt255) {
  ConsoleCapture capture;
  error_report(Severity::Error, "%s", std::string(400, 'p').c_str());
  std::string text = capture.text();
  EXPECT_NE(std::string::npos, text.find("ERROR: " + std::string(255, 'p') + "\r\n"));
  EXPECT_EQ(std::string::npos, text.find(std::string(256, 'p')));
}

TEST_F(Messages, EchoMessageReachesTheLogByLevel) {
  for (Int verbose : {0, 1}) {
    SCOPED_TRACE(verbose);
    std::remove(dir.file("log").c_str());
    open_log(verbose != 0);
    ConsoleCapture capture;
    echo_message(false, "always %d\n", 1);
    echo_message(true, "verbose %d\n", 2);
    EXPECT_EQ(crlf("always 1\nverbose 2\n"), capture.text());
    EXPECT_EQ(crlf(verbose != 0 ? "always 1\nverbose 2\n" : "always 1\n"), log());
  }
}

TEST(PrintableText, ShowsControlCharactersInCaretFormAndCutsBetweenPairs) {
  struct Case {
    const char* what;
    std::string text;
    std::int32_t size;
    std::string want;
  } cases[] = {
      {"plain", "C:\\UP\\PIC.GIF", 64, "C:\\UP\\PIC.GIF"},
      {"line feed", "A\nB.GIF", 64, "A^JB.GIF"},
      {"carriage return and escape", "\r\x1B[2J", 64, "^M^[[2J"},
      {"first and last control", std::string("\x01", 1) + "\x1F", 64, "^A^_"},
      {"delete", "X\x7F", 64, "X^?"},
      {"code page 437 stays", "\xC4\x80\xFF", 64, "\xC4\x80\xFF"},
      {"cut before a pair", "AB\n", 4, "AB"},
      {"cut plain", "ABCDEF", 4, "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[64];
    EXPECT_EQ(buffer, printable_text(c.text.c_str(), buffer, c.size));
    EXPECT_EQ(c.want, std::string(buffer));
  }
}

TEST_F(Messages, AFailingLogIsToldOnceOnTheConsole) {
  open_log(true);
  ConsoleCapture capture;
  FaultPlan faults;
  faults.fail_from(FileOperation::Write, 1, ENOSPC);
  echo_message(false, "one\n");
  error_report(Severity::Warning, "%s", "two");
  echo_message(false, "three\n");
  const std::string told = "WARNING: Can't write log file 'TEST.LOG', its lines may be missing";
  const std::string text = capture.text();
  const std::size_t first = text.find(told);
  ASSERT_NE(std::string::npos, first) << text;
  EXPECT_EQ(std::string::npos, text.find(told, first + 1));
  EXPECT_NE(std::string::npos, text.find("WARNING: two"));
  EXPECT_NE(std::string::npos, text.find("three"));
}

TEST(PauseTicksOf, RoundsSecondsToClockTicksWithThreeStaying55) {
  // 18.2 ticks a second, scaled so that the pause the programs always made
  // (55 ticks) is what 3 seconds give.
  const struct {
    Int seconds;
    Int ticks;
  } cases[] = {{0, 0}, {1, 18}, {2, 37}, {3, 55}, {10, 183}, {59, 1082}, {60, 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(c.ticks, pause_ticks_of(c.seconds));
  }
}

TEST_F(Messages, ThePauseLastsAndIsToldAsTheChannelSays) {
  const struct {
    Int seconds;
    const char* line;
    std::vector<int> pauses;
  } cases[] = {
      {3, "   (Pausing 3 seconds)\n", {55}},
      {10, "   (Pausing 10 seconds)\n", {183}},
      {0, "", {}},  // no wait at all, and no line telling of one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    timing.pauses.clear();
    timing.beeps = 0;
    set_message_channel(MessageChannel{nullptr, "", false, false, EnvironmentKind::Os2, c.seconds});
    ConsoleCapture capture;
    error_report(Severity::Warning, "w");
    EXPECT_EQ(crlf(std::string("\n   WARNING: w\n") + c.line), capture.text());
    EXPECT_EQ(c.pauses, timing.pauses);
    EXPECT_EQ(1, timing.beeps);  // the beep is -Q's business, not the pause's
  }
  set_message_channel(MessageChannel{});
}

TEST_F(Messages, AWaitAfterAReportMakesUpWhatItsPauseFellShortOf) {
  const struct {
    Int seconds;
    std::vector<int> pauses;  // the report's, then the rest of 55 ticks
  } cases[] = {{0, {55}}, {1, {18, 37}}, {3, {55}}, {10, {183}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    timing.pauses.clear();
    set_message_channel(MessageChannel{nullptr, "", false, true, EnvironmentKind::Os2, c.seconds});
    ConsoleCapture capture;
    error_report(Severity::Error, "retry");
    wait_after_report(55);
    EXPECT_EQ(c.pauses, timing.pauses);
  }
  set_message_channel(MessageChannel{});
}
