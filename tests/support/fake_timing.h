// (tests/support/fake_timing.h)
// A clock, pause and beep that return at once and remember what was asked.
#ifndef PIXVET_TESTS_SUPPORT_FAKE_TIMING_H_
#define PIXVET_TESTS_SUPPORT_FAKE_TIMING_H_

#include <vector>

#include "platform/platform.h"

class FakeTiming : public TimingServices {
 public:
  FakeTiming();   // puts itself in place
  ~FakeTiming();  // puts the previous services back

  ClockDate date() override { return today; }
  ClockTime time() override { return now; }
  void pause(EnvironmentKind kind, std::int16_t ticks) override;
  void beep(std::uint16_t tone, std::uint16_t ticks) override;

  ClockDate today;          // 7 March 2024 unless a test says otherwise
  ClockTime now;            // 14:05:09.00
  std::vector<int> pauses;  // ticks of each pause
  std::vector<EnvironmentKind> pause_kinds;
  int beeps = 0;

 private:
  TimingServices* previous_;
};

// The pauses of a file held all through an open with retries, at the
// default pause: six tries, each of them tried again quietly for a second
// (18 ticks in growing waits), each failure but the last reported, then
// the report of the failure.
inline std::vector<int> held_file_pauses() {
  std::vector<int> pauses;
  for (int attempt = 0; attempt < 6; ++attempt) pauses.insert(pauses.end(), {1, 2, 4, 8, 3, 55});
  return pauses;
}

#endif  // PIXVET_TESTS_SUPPORT_FAKE_TIMING_H_
