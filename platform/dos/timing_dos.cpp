// (platform/dos/timing_dos.cpp)
// DOS form of the environment, pause and beep, in pixvet only: detection and
// tick counting over the PC services, and the program's real timing on the
// PC the host gives.
#include "platform/host.h"
#include "platform/pc_services.h"
#include "platform/platform.h"
#include "platform/timing_services.h"

namespace {

const std::uint16_t GetVersion = 0x3000;
const std::uint16_t DesqViewCheck = 0x2B01;        // set date with an impossible date
const std::uint16_t DesqViewSignatureCx = 0x4445;  // "DE"
const std::uint16_t DesqViewSignatureDx = 0x5351;  // "SQ"
const std::uint16_t DesqViewRelease = 0x1000;
const std::uint16_t WindowsCheck = 0x1600;
const std::uint16_t ReleaseTimeSlice = 0x1680;

const std::uint8_t Os2MajorVersion = 20;   // OS/2 2.x DOS sessions report 20
const std::uint8_t DesqViewAbsent = 0xFF;  // plain DOS refuses the date
const std::uint8_t WindowsAbsent = 0x00;
const std::uint8_t TimerChannel2SquareWave = 0xB6;  // channel 2, low then high, mode 3

std::uint8_t call_for_al(PcServices* pc, std::uint8_t number, std::uint16_t ax, std::uint16_t cx,
                         std::uint16_t dx) {
  PcRegisters registers = {ax, 0, cx, dx};
  pc->interrupt(number, &registers);
  return low_byte(registers.ax);
}

// One pass's offer of the rest of the tick to whatever multitasks us.
void give_up_slice(PcServices* pc, EnvironmentKind kind) {
  PcRegisters registers = {0, 0, 0, 0};
  switch (kind) {
    case EnvironmentKind::Os2:
      pc->interrupt(DosIdleInterrupt, &registers);
      break;
    case EnvironmentKind::DesqView:
      registers.ax = DesqViewRelease;
      pc->interrupt(SystemInterrupt, &registers);
      break;
    case EnvironmentKind::Windows:
    case EnvironmentKind::Dos5Plus:
      registers.ax = ReleaseTimeSlice;
      pc->interrupt(MultiplexInterrupt, &registers);
      break;
    default:  // DOS 3 and 4 have nothing to give the slice to
      break;
  }
}

// The low word of the BIOS tick count. Read from the data area rather than
// through INT 1Ah 00h, which would clear the midnight flag that DOS needs to
// move its date on.
std::uint16_t tick_word(PcServices* pc) { return pc->peek_word(BiosDataSegment, BiosTickOffset); }

}  // namespace

EnvironmentKind detect_environment(PcServices* pc) {
  const std::uint8_t major = call_for_al(pc, DosInterrupt, GetVersion, 0, 0);
  if (major >= Os2MajorVersion) return EnvironmentKind::Os2;
  const EnvironmentKind fallback =
      (major >= 5) ? EnvironmentKind::Dos5Plus : EnvironmentKind::Dos3to4;
  if (call_for_al(pc, DosInterrupt, DesqViewCheck, DesqViewSignatureCx, DesqViewSignatureDx) !=
      DesqViewAbsent) {
    return EnvironmentKind::DesqView;
  }
  // Any answer counts, 80h included.
  if (call_for_al(pc, MultiplexInterrupt, WindowsCheck, 0, 0) != WindowsAbsent) {
    return EnvironmentKind::Windows;
  }
  return fallback;
}

void pc_pause_ticks(PcServices* pc, EnvironmentKind kind, std::int16_t ticks) {
  // Read once even for a count of 0 or less, which then returns at once.
  std::uint16_t last = tick_word(pc);
  std::uint16_t now = last;
  while (ticks > 0) {
    // The release comes before every reading, not once per tick, so that a
    // multitasker gets the processor for as long as we wait.
    while (now == last) {
      give_up_slice(pc, kind);
      now = tick_word(pc);
    }
    // Only the low four bits of the step count: that makes the midnight step
    // from 00AFh to 0 one tick, and a release call that holds us for longer
    // counts modulo 16.
    const std::int16_t elapsed = std::int16_t(std::uint16_t(now - last) & 0x0F);
    ticks = std::int16_t(ticks - elapsed);
    last = now;
  }
}

void wait_tick_changes(PcServices* pc, std::uint16_t n) {
  if (n == 0) return;
  std::uint16_t last = tick_word(pc);
  while (n > 0) {
    while (tick_word(pc) == last) {
    }
    last = tick_word(pc);
    --n;
  }
}

void pc_sound_beep(PcServices* pc, std::uint16_t tone, std::uint16_t ticks) {
  pc->out_port(TimerControlPort, TimerChannel2SquareWave);
  pc->out_port(TimerChannel2Port, low_byte(tone));
  pc->out_port(TimerChannel2Port, high_byte(tone));
  const std::uint8_t gate = pc->in_port(SystemControlPort);
  pc->out_port(SystemControlPort, std::uint8_t(gate | SpeakerGateBits));
  wait_tick_changes(pc, ticks);
  pc->out_port(SystemControlPort, gate);
}

namespace {

class DosTiming : public TimingServices {
 public:
  ClockDate date() override { return host::local_date(); }
  ClockTime time() override { return host::local_time(); }
  void pause(EnvironmentKind kind, std::int16_t ticks) override {
    pc_pause_ticks(host::pc(), kind, ticks);
  }
  void beep(std::uint16_t tone, std::uint16_t ticks) override {
    pc_sound_beep(host::pc(), tone, ticks);
  }
};

}  // namespace

TimingServices* real_timing() {
  static DosTiming timing;
  return &timing;
}

// Asked once: the answer cannot change while we run.
EnvironmentKind environment_kind() {
  static const EnvironmentKind kind = detect_environment(host::pc());
  return kind;
}
