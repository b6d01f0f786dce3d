// (tests/platform/pc_posix_test.cpp)
// The POSIX form's PC under pixvet: what it answers, how its clock runs,
// where its speaker rings.
#include "platform/posix/pc_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/pc_services.h"
#include "platform/platform.h"
#include "platform/timing_services.h"

namespace {

double seconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Whatever can be read from fd without waiting.
std::string drain(int fd) {
  std::string got;
  pollfd p = {fd, POLLIN, 0};
  char buffer[64];
  while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, size_t(n));
  }
  return got;
}

}  // namespace

TEST(PosixPc, AnswersAsPlainDos5) {
  host::PosixPc pc(-1);
  EXPECT_EQ(EnvironmentKind::Dos5Plus, detect_environment(&pc));
  // What the program itself finds, and prints in its log headers.
  EXPECT_EQ(EnvironmentKind::Dos5Plus, environment_kind());
  EXPECT_STREQ("DOS v5+", environment_text(environment_kind()));
}

// Under a zone 13 hours east of UTC, so that a count from UTC midnight or
// from the start of the process is far off.
TEST(PosixPc, TickWordIsTheLowWordOfTheCountSinceLocalMidnight) {
  const char* old_zone = getenv("TZ");
  const std::string saved = (old_zone != nullptr) ? old_zone : "";
  setenv("TZ", "PXV-13", 1);
  tzset();

  host::PosixPc pc(-1);
  PcRegisters r = {0x0000, 0, 0, 0};
  pc.interrupt(ClockInterrupt, &r);
  const std::uint32_t count = (std::uint32_t(r.cx) << 16) | r.dx;
  const time_t now = time(nullptr);
  tm local;
  const bool converted = localtime_r(&now, &local) != nullptr;
  if (old_zone != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_TRUE(converted);

  const std::uint64_t seconds = std::uint64_t(local.tm_hour) * 3600 +
                                std::uint64_t(local.tm_min) * 60 + std::uint64_t(local.tm_sec);
  const std::uint32_t want = std::uint32_t(seconds * host::TimerInputHz / host::TimerTickDivisor);
  ASSERT_LT(count, host::TicksPerDay);
  // Whole seconds on both sides: about 18 ticks apart at most, either way
  // round midnight.
  const std::uint32_t apart = (want >= count) ? want - count : count - want;
  EXPECT_LE(std::min(apart, host::TicksPerDay - apart), 40u)
      << "count " << count << ", from local time " << want;

  const std::uint16_t word = pc.peek_word(BiosDataSegment, BiosTickOffset);
  EXPECT_LE(std::uint16_t(word - r.dx), 1);  // at most a tick apart
}

// About 330 ms of real time: the one place where the host's clock, its
// release call and its tick word are seen working together.
TEST(PosixPc, WaitsForTicksWithoutKeepingTheProcessorBusy) {
  const double tick = 65536.0 / 1193182.0;
  struct Case {
    const char* what;
    void (*wait)(host::PosixPc* pc);
    double least, most;  // ticks of real time
  };
  const Case cases[] = {
      {"pause of 2 ticks",
       [](host::PosixPc* pc) { pc_pause_ticks(pc, EnvironmentKind::Dos5Plus, 2); }, 1, 2},
      {"2 tick changes", [](host::PosixPc* pc) { wait_tick_changes(pc, 2); }, 1, 2},
      {"the program's own pause of 2 ticks",
       [](host::PosixPc*) { real_timing()->pause(environment_kind(), 2); }, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::PosixPc pc(-1);
    const double wall = seconds(CLOCK_MONOTONIC);
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    c.wait(&pc);
    const double waited = seconds(CLOCK_MONOTONIC) - wall;
    const double busy = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    EXPECT_GE(waited, c.least * tick - 0.002);
    EXPECT_LE(waited, c.most * tick + 0.05);
    EXPECT_LT(busy, 0.02) << "the wait kept the processor busy";
  }
}

TEST(PosixPc, SpeakerRingsTheBellOnATerminalOnly) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, grantpt(master));
  ASSERT_EQ(0, unlockpt(master));
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);

  host::PosixPc pc(terminal);
  const std::uint8_t v = pc.in_port(SystemControlPort);
  pc_sound_beep(&pc, 1200, 0);
  pc.out_port(SystemControlPort, std::uint8_t(v | 0x01));  // gate alone: silent
  pc.out_port(SystemControlPort, std::uint8_t(v | 0x03));
  pc.out_port(SystemControlPort, std::uint8_t(v | 0x03));  // already on: no second bell
  EXPECT_EQ(std::uint8_t(v | 0x03), pc.in_port(SystemControlPort));
  usleep(20000);  // let the line discipline pass the bytes on
  EXPECT_EQ("\a\a", drain(master));
  close(terminal);
  close(master);

  int pipe_ends[2];
  ASSERT_EQ(0, pipe(pipe_ends));
  host::PosixPc piped(pipe_ends[1]);
  pc_sound_beep(&piped, 1200, 0);
  EXPECT_EQ(v, piped.in_port(SystemControlPort));
  EXPECT_EQ("", drain(pipe_ends[0]));
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}
