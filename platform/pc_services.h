// (platform/pc_services.h)
// The PC services pixvet talks to directly (DOS and BIOS interrupts, the BIOS
// tick word, the timer and speaker ports): pixvet's environment detection,
// pause and beep over them (platform/dos/), and the PC the POSIX form gives.
#ifndef PIXVET_PLATFORM_PC_SERVICES_H_
#define PIXVET_PLATFORM_PC_SERVICES_H_

#include <cstdint>

#include "platform/platform.h"

// The registers an interrupt call takes and gives back; AL is the low byte
// of ax.
struct PcRegisters {
  std::uint16_t ax;
  std::uint16_t bx;
  std::uint16_t cx;
  std::uint16_t dx;
};

inline std::uint8_t low_byte(std::uint16_t word) { return std::uint8_t(word & 0xFF); }
inline std::uint8_t high_byte(std::uint16_t word) { return std::uint8_t(word >> 8); }

// Interrupts the pixvet services use.
const std::uint8_t DosInterrupt = 0x21;        // 30h version, 2B01h DESQview check
const std::uint8_t DosIdleInterrupt = 0x28;    // takes no arguments
const std::uint8_t SystemInterrupt = 0x15;     // 1000h DESQview: give up the slice
const std::uint8_t MultiplexInterrupt = 0x2F;  // 1600h Windows check, 1680h release
const std::uint8_t ClockInterrupt = 0x1A;      // 00h tick count in CX:DX

// The BIOS data area word that counts timer ticks since midnight (low word).
const std::uint16_t BiosDataSegment = 0x0040;
const std::uint16_t BiosTickOffset = 0x006C;

// Timer channel 2 and the speaker gate.
const std::uint16_t TimerChannel2Port = 0x42;
const std::uint16_t TimerControlPort = 0x43;
const std::uint16_t SystemControlPort = 0x61;
const std::uint8_t SpeakerGateBits = 0x03;  // bit 0 gates channel 2, bit 1 feeds the speaker

// The PC as pixvet sees it: one real implementation in the POSIX form
// (platform/posix/pc_posix.h), a scripted one in the tests.
class PcServices {
 public:
  virtual ~PcServices() {}
  // Calls interrupt number with *registers and leaves the answer in them.
  virtual void interrupt(std::uint8_t number, PcRegisters* registers) = 0;
  // Reads a word of memory with interrupts disabled for the read only, so a
  // timer interrupt cannot change it halfway.
  virtual std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset) = 0;
  virtual std::uint8_t in_port(std::uint16_t port) = 0;
  virtual void out_port(std::uint16_t port, std::uint8_t value) = 0;
};

// Works out the environment: the DOS version first (20 and up is OS/2), then
// DESQview, then Windows, else DOS by its version.
EnvironmentKind detect_environment(PcServices* pc);

// Waits until ticks clock ticks have passed, giving up the time slice as kind
// selects on every pass; 0 or less returns after one reading of the clock.
void pc_pause_ticks(PcServices* pc, EnvironmentKind kind, std::int16_t ticks);

// Sounds the speaker with timer divisor tone for ticks tick changes and
// leaves port 61h as it found it.
void pc_sound_beep(PcServices* pc, std::uint16_t tone, std::uint16_t ticks);

// Returns after the BIOS tick word has changed n times; gives up no slices.
void wait_tick_changes(PcServices* pc, std::uint16_t n);

namespace host {

// The one PC of the running program, ringing on standard error.
PcServices* pc();

}  // namespace host

#endif  // PIXVET_PLATFORM_PC_SERVICES_H_
