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

#endif  // PIXVET_TESTS_SUPPORT_FAKE_TIMING_H_
