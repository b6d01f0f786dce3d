// (tests/memory/memory_volume_test.cpp)
// What the in-memory form does on its own account, where no host test
// holds it: its calendar, which the stamps of every file and the clock go
// through.
#include "tests/support/memory_volume.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host.h"
#include "platform/platform.h"

TEST(MemoryVolume, StampsPackAsUtcDaysAndClampAtTheEndsOfThePackedRange) {
  struct Case {
    const char* what;
    std::int64_t seconds;
    std::uint16_t date;
    std::uint16_t time;
  };
  const Case cases[] = {
      {"the first packed second", 315532800, pack_date(1980, 1, 1), pack_time(0, 0, 0)},
      {"before 1980", 315532799, pack_date(1980, 1, 1), 0},
      {"a leap day", 951825599, pack_date(2000, 2, 29), pack_time(11, 59, 58)},
      {"the last day of a century year", 4107542399, pack_date(2100, 2, 28), pack_time(23, 59, 58)},
      {"after 2107", 4354819200, pack_date(2107, 12, 31), pack_time(23, 59, 58)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    host::pack_stamp(c.seconds, &date, &time);
    EXPECT_EQ(c.date, date);
    EXPECT_EQ(c.time, time);
    std::int64_t back = 0;
    ASSERT_EQ(0, host::unpack_stamp(date, time, &back));
    if (c.seconds >= 315532800 && c.seconds < 4354819200) {
      EXPECT_EQ(c.seconds & ~1, back);
    }
  }
  std::int64_t ignored = 0;
  EXPECT_EQ(-1, host::unpack_stamp(pack_date(2024, 13, 1), 0, &ignored));
  EXPECT_EQ(-1, host::unpack_stamp(pack_date(2024, 1, 1), pack_time(24, 0, 0), &ignored));
}

TEST(MemoryVolume, TheClockStandsButForTheProgramsSleeps) {
  memory_volume::reset();
  memory_volume::set_clock(951868799);  // 29 February 2000, 23:59:59, a Tuesday
  ClockDate date = host::local_date();
  EXPECT_EQ(29, date.day);
  EXPECT_EQ(2, date.month);
  EXPECT_EQ(2000, date.year);
  EXPECT_EQ(2, date.weekday);
  host::sleep_milliseconds(1250);
  ClockTime time = host::local_time();
  EXPECT_EQ(0, time.hour);
  EXPECT_EQ(0, time.minute);
  EXPECT_EQ(0, time.second);
  EXPECT_EQ(25, time.hundredths);
  EXPECT_EQ(1, host::local_date().day);  // 1 March
  EXPECT_EQ(3, host::local_date().month);
  memory_volume::reset();
}
