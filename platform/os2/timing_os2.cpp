// (platform/os2/timing_os2.cpp)
// pixvet2's environment, clock, pause and beep: the host clock, a sleep of
// 55 ms per tick, the terminal bell for a beep.
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/timing_services.h"

namespace {

const std::int32_t TickMilliseconds = 55;

class Os2Timing : public TimingServices {
 public:
  ClockDate date() override { return host::local_date(); }
  ClockTime time() override { return host::local_time(); }
  void pause(EnvironmentKind, std::int16_t ticks) override {
    if (ticks > 0) host::sleep_milliseconds(std::int32_t(ticks) * TickMilliseconds);
  }
  // The tone has no place on a terminal bell; the duration is kept, as the
  // caller expects the beep to have ended when it returns.
  void beep(std::uint16_t, std::uint16_t ticks) override {
    host::ring_bell();
    host::sleep_milliseconds(std::int32_t(ticks) * TickMilliseconds);
  }
};

}  // namespace

TimingServices* real_timing() {
  static Os2Timing timing;
  return &timing;
}

EnvironmentKind environment_kind() { return EnvironmentKind::Os2; }
