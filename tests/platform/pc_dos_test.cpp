// (tests/platform/pc_dos_test.cpp)
// Environment detection, pause and beep of pixvet, driven over a scripted PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_services.h"
#include "tests/support/scripted_pc.h"

namespace {

// Runs environment detection, tick waits and the beep against a ScriptedPc instead of a machine.
// Each test loads it with answers, port values or clock readings, makes one call into the platform
// code, and then checks the log of interrupts, peeks and port accesses. Comparing the whole log
// pins the order and number of accesses as well as the result. The two wait tests with reading
// tables also check that the script was used up exactly, which shows when the wait ended.
const std::string TickRead = "peek 0040:006C";

// A clock that steps by one tick on every reading after the first.
std::vector<std::uint16_t> one_tick_per_reading(std::uint16_t first, int readings) {
  // For example, first 500 and 56 readings give 500 to 555, which is 55 steps, since the first
  // reading is only the base.
  std::vector<std::uint16_t> ticks;
  for (int i = 0; i < readings; ++i) ticks.push_back(std::uint16_t(first + i));
  return ticks;
}

}  // namespace

TEST(DetectEnvironment, FirstPositiveTestDecides) {
  struct Case {
    const char* what;
    std::uint8_t major, desqview_al, windows_al;
    EnvironmentKind want;
    // 1 when the DOS version settles it, 2 when DESQview answers, 3 once Windows has been asked,
    // whatever Windows says.
    int want_calls;  // tests made
  };
  // Versions 10 and 20 bracket the OS/2 limit. FFh in desqview_al means no DESQview, while for
  // windows_al only 00h appears as a no.
  const Case cases[] = {
      {"version 20 wins over both multitaskers", 20, 0x00, 0x03, EnvironmentKind::Os2, 1},
      {"version 30 is OS/2 too", 30, 0xFF, 0x00, EnvironmentKind::Os2, 1},
      {"plain DOS 5", 5, 0xFF, 0x00, EnvironmentKind::Dos5Plus, 3},
      {"version 10", 10, 0xFF, 0x00, EnvironmentKind::Dos5Plus, 3},
      {"version 10 under Windows", 10, 0xFF, 0x03, EnvironmentKind::Windows, 3},
      {"DOS 4", 4, 0xFF, 0x00, EnvironmentKind::Dos3to4, 3},
      {"DOS 3", 3, 0xFF, 0x00, EnvironmentKind::Dos3to4, 3},
      {"DOS 2", 2, 0xFF, 0x00, EnvironmentKind::Dos3to4, 3},
      {"DESQview before Windows", 5, 0x02, 0x03, EnvironmentKind::DesqView, 2},
      {"DESQview answers any AL but FFh", 3, 0x00, 0x00, EnvironmentKind::DesqView, 2},
      {"DESQview left AL at 01h", 4, 0x01, 0x00, EnvironmentKind::DesqView, 2},
      {"Windows AL 80h counts", 5, 0xFF, 0x80, EnvironmentKind::Windows, 3},
      {"Windows AL FFh counts", 3, 0xFF, 0xFF, EnvironmentKind::Windows, 3},
      {"Windows AL 01h counts", 4, 0xFF, 0x01, EnvironmentKind::Windows, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPc pc;
    pc.dos_major = c.major;
    pc.desqview_al = c.desqview_al;
    pc.windows_al = c.windows_al;
    EXPECT_EQ(c.want, detect_environment(&pc));
    EXPECT_EQ(c.want_calls, int(pc.calls.size()));
  }
}

TEST(DetectEnvironment, AsksInOrderWithTheSignatureRegisters) {
  ScriptedPc pc;
  EXPECT_EQ(EnvironmentKind::Dos5Plus, detect_environment(&pc));
  // Plain DOS is known only after both multitaskers have failed to answer, so this run logs all
  // three questions.
  const std::vector<std::string> want = {
      "int 21 ax=3000",
      "int 21 ax=2B01 cx=4445 dx=5351",
      "int 2F ax=1600",
  };
  EXPECT_EQ(want, pc.calls);
}

TEST(PauseTicks, CountsTickStepsModulo16) {
  struct Case {
    const char* what;
    std::int16_t ticks;
    std::vector<std::uint16_t> readings;  // all of them are taken, no more
  };
  // Each reading adds its difference from the previous one, modulo 16. 100 to 120 adds 20 mod 16 =
  // 4 and 121 adds 1, which makes 5; 00AFh to 0 gives FF51h, whose low four bits are 1.
  const Case cases[] = {
      {"one step per tick", 3, {10, 11, 12, 13}},
      {"a step of two counts two", 3, {10, 12, 13}},
      {"waits out unchanged readings", 2, {10, 10, 10, 11, 11, 12}},
      {"a 20-tick hold counts 4", 5, {100, 120, 121}},
      {"a 16-tick hold counts none", 1, {100, 116, 117}},
      {"a 15-tick step overshoots and ends", 2, {100, 115}},
      {"midnight: 00AFh to 0 is one tick", 2, {0x00AE, 0x00AF, 0x0000}},
      {"the low word's own wrap is one tick", 2, {0xFFFE, 0xFFFF, 0x0000}},
      {"55 ticks", 55, one_tick_per_reading(500, 56)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPc pc;
    pc.tick_readings = c.readings;
    pc_pause_ticks(&pc, EnvironmentKind::Dos3to4, c.ticks);
    // A wait that goes on too long runs out of readings; one that ends too early leaves some
    // untaken. Both checks together fix the exact end.
    EXPECT_FALSE(pc.readings_ran_out);
    EXPECT_EQ(c.readings.size(), pc.readings_taken);
  }
}

TEST(PauseTicks, ZeroOrNegativeReadsTheClockOnceAndReleasesNothing) {
  // -32768 has no positive counterpart in 16 bits, so it would expose a count that is negated or
  // wraps.
  for (std::int16_t ticks : {std::int16_t(0), std::int16_t(-1), std::int16_t(-32768)}) {
    SCOPED_TRACE(ticks);
    ScriptedPc pc;
    pc.tick_readings = {10, 11, 12};
    // Windows is a kind that does release, so a log holding a single peek also proves that no
    // release was made.
    pc_pause_ticks(&pc, EnvironmentKind::Windows, ticks);
    EXPECT_EQ(std::vector<std::string>{TickRead}, pc.calls);
  }
}

TEST(PauseTicks, ReleasesBeforeEveryReadingAsKindSelects) {
  struct Case {
    EnvironmentKind kind;
    const char* release;  // nullptr: none
  };
  // 5 and -1 lie outside the enumeration and must behave like Dos3to4, with no release call.
  const Case cases[] = {
      {EnvironmentKind::Dos3to4, nullptr},
      {EnvironmentKind::Os2, "int 28 ax=0000"},
      {EnvironmentKind::DesqView, "int 15 ax=1000"},
      {EnvironmentKind::Windows, "int 2F ax=1680"},
      {EnvironmentKind::Dos5Plus, "int 2F ax=1680"},
      {EnvironmentKind(5), nullptr},
      {EnvironmentKind(-1), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    ScriptedPc pc;
    pc.tick_readings = {7, 7, 7, 8, 8, 9};
    pc_pause_ticks(&pc, c.kind, 2);
    std::vector<std::string> want = {TickRead};
    // Starts at 1 because the first reading is the base and has no release before it; the other
    // five readings each follow one.
    for (int i = 1; i < 6; ++i) {
      if (c.release != nullptr) want.push_back(c.release);
      want.push_back(TickRead);
    }
    EXPECT_EQ(want, pc.calls);
  }
}

TEST(WaitTickChanges, CountsChangesNotTicks) {
  struct Case {
    const char* what;
    std::uint16_t n;
    std::vector<std::uint16_t> readings;  // all of them are taken, no more
  };
  // After each change the clock is read again for the new base. With 7, 7, 7, 8, 8 the last 8 is
  // that re-read; zero changes take no reading at all, unlike a pause of zero ticks.
  const Case cases[] = {
      {"none", 0, {}},
      {"one", 1, {7, 7, 7, 8, 8}},
      {"a jump of two is one change", 2, {7, 9, 9, 9, 10, 10}},
      {"a change during the re-read is kept", 1, {7, 8, 9}},
      {"across the low word's wrap", 2, {0xFFFF, 0x0000, 0x0000, 0x0001, 0x0001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPc pc;
    pc.tick_readings = c.readings;
    wait_tick_changes(&pc, c.n);
    EXPECT_FALSE(pc.readings_ran_out);
    EXPECT_EQ(c.readings.size(), pc.readings_taken);
    EXPECT_EQ(int(c.readings.size()), pc.count(TickRead));
  }
}

TEST(SoundBeep, ProgramsChannel2GatesTheSpeakerAndRestoresPort61) {
  ScriptedPc pc;
  pc.port_61 = 0x31;  // channel 2 gate already open: it must stay so afterwards
  // Six changes: the first reading, then per change an equal one, the
  // changed one and the re-read.
  pc.tick_readings = {500};
  for (std::uint16_t t = 501; t <= 506; ++t) {
    // For t = 501 this adds 500, 501, 501, so six changes need 1 + 6 * 3 = 19 readings. The cast
    // is needed because t - 1 is an int, which braces refuse to narrow.
    pc.tick_readings.insert(pc.tick_readings.end(), {std::uint16_t(t - 1), t, t});
  }
  pc_sound_beep(&pc, 1200, 6);

  // 1200 is 04B0h, sent low byte first, and the divisor is complete before the speaker is gated
  // on. 31h with bits 0 and 1 set gives 33h.
  std::vector<std::string> want = {"out 43 B6", "out 42 B0", "out 42 04", "in 61", "out 61 33"};
  // The peeks follow one another directly: this wait makes no release call.
  want.insert(want.end(), pc.tick_readings.size(), TickRead);
  want.push_back("out 61 31");
  EXPECT_EQ(want, pc.calls);
  EXPECT_FALSE(pc.readings_ran_out);
  EXPECT_EQ(0x31, pc.port_61);
}

TEST(SoundBeep, ZeroTicksSwitchesOnAndAtOnceOff) {
  ScriptedPc pc;
  // Both low bits start clear here, so 30h becomes 33h and must return to 30h.
  pc.port_61 = 0x30;
  pc_sound_beep(&pc, 0x1234, 0);
  // No clock reading appears between on and off, since a wait for zero changes returns without
  // one.
  const std::vector<std::string> want = {"out 43 B6", "out 42 34", "out 42 12",
                                         "in 61",     "out 61 33", "out 61 30"};
  EXPECT_EQ(want, pc.calls);
}
