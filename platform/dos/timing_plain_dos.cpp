// (platform/dos/timing_plain_dos.cpp)
// A plain stand-in for pixvet's environment, clock, pause and beep: DOS 5
// without a multitasker, host sleep and terminal bell. Replaced by the form
// over the PC services (issue 2).
#include "platform/host/host.h"
#include "platform/platform.h"
#include "platform/timing_services.h"

namespace {

const std::int32_t TickMilliseconds = 55;

class PlainDosTiming : public TimingServices {
 public:
  ClockDate date() override { return host::local_date(); }
  ClockTime time() override { return host::local_time(); }
  void pause(Int, std::int16_t ticks) override {
    if (ticks > 0) host::sleep_milliseconds(std::int32_t(ticks) * TickMilliseconds);
  }
  void beep(std::uint16_t, std::uint16_t ticks) override {
    host::ring_bell();
    host::sleep_milliseconds(std::int32_t(ticks) * TickMilliseconds);
  }
};

}  // namespace

TimingServices* real_timing() {
  static PlainDosTiming timing;
  return &timing;
}

EnvironmentKind environment_kind() { return Dos5Plus; }
