// (tests/platform/process_posix_test.cpp)
// Clock, pause, beep and their replacement; the environment; memory blocks;
// the end of the process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/temp_dir.h"

namespace {

// Exercises the process-level services of the platform layer: clock, pause, beep, environment,
// memory blocks and program end. A FakeTiming takes over the timing calls while it is in scope;
// the other timing tests use the real services and measure waits on the steady clock. Expectations
// that differ between builds turn on IntBits. The exit test runs in a forked child, and the parent
// judges it by its status and the files it leaves.
long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - since)
                  .count());
}

TEST(Timing, ReplacedServicesTakeEveryCall) {
  FakeTiming fake;
  // 29 February 1996 was a Thursday, day 4 counting from Sunday as 0.
  fake.today = ClockDate{29, 2, 1996, 4};
  ClockDate date = get_date();
  EXPECT_EQ(29, date.day);
  EXPECT_EQ(1996, date.year);
  EXPECT_EQ(14, get_time().hour);
  pause_ticks(EnvironmentKind::Os2, 55);
  sound_beep(1200, 6);
  ASSERT_EQ(1u, fake.pauses.size());
  EXPECT_EQ(55, fake.pauses[0]);
  EXPECT_EQ(1, fake.beeps);
  {
    // Fakes nest: the inner one takes the calls until its scope closes, so the outer count stays
    // at 1 meanwhile.
    FakeTiming inner;
    pause_ticks(EnvironmentKind::Os2, 1);
    EXPECT_EQ(1u, inner.pauses.size());
  }
  pause_ticks(EnvironmentKind::Os2, 2);  // the outer fake is back in place
  EXPECT_EQ(2u, fake.pauses.size());
}

TEST(Timing, RealClockIsTheHostsLocalTime) {
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  ClockDate date = get_date();
  ClockTime time = get_time();
  if (date.day != local.tm_mday) GTEST_SKIP() << "midnight passed";
  // tm_year counts from 1900 and tm_mon from 0, while ClockDate holds the full year and months
  // from 1.
  EXPECT_EQ(local.tm_year + 1900, date.year);
  EXPECT_EQ(local.tm_mon + 1, date.month);
  EXPECT_EQ(local.tm_wday, date.weekday);
  EXPECT_EQ(local.tm_hour, time.hour);
  EXPECT_LT(time.minute, 60);
  EXPECT_LT(time.hundredths, 100);
}

TEST(Timing, RealPauseCountsTicksOf55Milliseconds) {
  auto start = std::chrono::steady_clock::now();
  pause_ticks(environment_kind(), 0);
  pause_ticks(environment_kind(), -5);
  // Less than one tick of 55 ms, so a count of zero or below that still waited a full tick would
  // fail.
  EXPECT_LT(elapsed_ms(start), 40);
  start = std::chrono::steady_clock::now();
  pause_ticks(environment_kind(), 3);
  long took = elapsed_ms(start);
  EXPECT_GE(took, 2 * 55);  // a tick count may start just before a tick
  EXPECT_LT(took, 1000);
}

TEST(Timing, RealBeepNeverWritesToStandardOutput) {
  ConsoleCapture capture;
  sound_beep(1200, 1);
  EXPECT_EQ("", capture.text());
}

TEST(Environment, KindAndTexts) {
  EXPECT_EQ((IntBits == 16) ? EnvironmentKind::Dos5Plus : EnvironmentKind::Os2, environment_kind());
  const char* const want[] = {"DOS v3-4", "OS/2", "DESQview", "Windows", "DOS v5+"};
  // The texts stand in the order of the enumeration's values, 0 to 4; values outside it give an
  // empty string, not null.
  for (Int kind = 0; kind < 5; ++kind) {
    EXPECT_STREQ(want[kind], environment_text(EnvironmentKind(kind)));
  }
  EXPECT_STREQ("", environment_text(EnvironmentKind(5)));
  EXPECT_STREQ("", environment_text(EnvironmentKind(-1)));
}

TEST(AllocateBlock, SizesTheProgramAsksFor) {
  EXPECT_EQ(nullptr, allocate_block(0));
  EXPECT_EQ(nullptr, allocate_block(-1));
  void* block = allocate_block(4096);
  ASSERT_NE(nullptr, block);
  // Writes the block to its last byte, to show that the full size asked for is usable.
  std::memset(block, 0xAA, 4096);
  release_block(block);
  release_block(nullptr);
  // pixvet's blocks come out of one 64 KB data segment.
  void* large = allocate_block(0x10000);
  // 0x10000 is one more than a 16-bit size can hold, so the 16-bit build must refuse it with null.
  EXPECT_EQ(IntBits == 16, large == nullptr);
  release_block(large);
}

TEST(ExitProgram, FlushesEverythingAndEndsWithTheCode) {
  TempDir dir;
  std::string log = dir.file("PIXVET.LOG");
  std::string out = dir.file("console.txt");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FILE* console_file = std::fopen(out.c_str(), "w");
    // The child may leave only through _exit or exit_program; returning would run the remaining
    // tests a second time. Codes 90 and 91 tell a failed setup from the expected 121, and _exit
    // does not write out stdio buffers copied from the parent.
    if (console_file == nullptr || dup2(fileno(console_file), 1) < 0) _exit(90);
    Stream* s = open_shared(log.c_str(), "at", DenyWrite);
    if (s == nullptr) _exit(91);
    stream_puts(s, "closing line\n");  // still in the buffer
    stream_puts(console(), "done");    // no line end: not flushed yet
    // Neither stream has been closed or flushed, so both texts reach their files only if
    // exit_program does it.
    exit_program(121);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(121, WEXITSTATUS(status));
  // The log was opened in text mode, so its line feed is stored as CR LF.
  EXPECT_EQ("closing line\r\n", read_file(log));
  EXPECT_EQ("done", read_file(out));
}

}  // namespace
