// (platform/process.cpp)
// The environment's texts, the end of the process and the switch between
// the form's real timing services and a replacement, the same on every
// system.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/timing_services.h"

const char* environment_text(EnvironmentKind kind) {
  static const char* const texts[] = {"DOS v3-4", "OS/2", "DESQview", "Windows", "DOS v5+"};
  Int index = Int(kind);
  if (index < 0 || index > 4) return "";
  return texts[index];
}

[[noreturn]] void exit_program(Int code) {
  close_all_files();
  stream_flush(console());
  std::fflush(stdout);
  std::exit(int(code));
}

std::uint32_t process_id() { return host::process_id(); }
bool has_manual_pages() { return host::has_manual_pages(); }

// ---------------------------------------------------------------- timing

namespace {

TimingServices* replaced_timing = nullptr;

TimingServices* current_timing() {
  return replaced_timing != nullptr ? replaced_timing : real_timing();
}

}  // namespace

TimingServices* replace_timing(TimingServices* services) {
  TimingServices* previous = current_timing();
  replaced_timing = services;
  return previous;
}

ClockDate get_date() { return current_timing()->date(); }
ClockTime get_time() { return current_timing()->time(); }
std::int32_t utc_offset_minutes() { return host::local_utc_offset_minutes(); }
void pause_ticks(EnvironmentKind kind, std::int16_t ticks) { current_timing()->pause(kind, ticks); }
void sound_beep(std::uint16_t tone, std::uint16_t ticks) { current_timing()->beep(tone, ticks); }
