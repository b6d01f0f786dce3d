// (tests/support/fake_timing.cpp)
#include "tests/support/fake_timing.h"

// Replaces the timing services for its own lifetime; nested instances must be destroyed in reverse
// order, or the wrong services are restored.
FakeTiming::FakeTiming() {
  today = ClockDate{7, 3, 2024, 4};
  now = ClockTime{14, 5, 9, 0};
  previous_ = replace_timing(this);
}

FakeTiming::~FakeTiming() { replace_timing(previous_); }

void FakeTiming::pause(EnvironmentKind kind, std::int16_t ticks) {
  pauses.push_back(ticks);
  pause_kinds.push_back(kind);
}

void FakeTiming::beep(std::uint16_t, std::uint16_t) { ++beeps; }
