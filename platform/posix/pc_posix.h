// (platform/posix/pc_posix.h)
// The PC that pixvet finds on a POSIX system: plain DOS 5 without a
// multitasker, a tick count from the monotonic clock, and the speaker as the
// terminal bell.
#ifndef PIXVET_PLATFORM_POSIX_PC_POSIX_H_
#define PIXVET_PLATFORM_POSIX_PC_POSIX_H_

#include <cstdint>

#include "platform/pc_services.h"

namespace host {

// The BIOS tick rate: the timer's 1 193 182 Hz input divided by 65 536.
const std::uint32_t TimerInputHz = 1193182;
const std::uint32_t TimerTickDivisor = 65536;
const std::uint32_t TicksPerDay = 0x1800B0;  // the BIOS count goes back to 0 here

class PosixPc : public PcServices {
 public:
  // bell_fd: where the speaker rings as "\a", and only when it is a terminal.
  explicit PosixPc(int bell_fd);

  // INT 21h 30h (DOS 5.0), 2Bh (refuses the date: AL FFh); INT 1Ah 00h (the
  // count since midnight); INT 28h, INT 15h 1000h and INT 2Fh 1680h sleep
  // until the next tick. Anything else is left unanswered, as plain DOS
  // leaves a multiplex call that nobody owns.
  void interrupt(std::uint8_t number, PcRegisters* registers) override;
  // 0040:006Ch gives the low word of the tick count, 1 ms later when the
  // last read gave the same; other memory reads 0.
  std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset) override;
  // Port 61h reads back what was written to it; other ports read FFh.
  std::uint8_t in_port(std::uint16_t port) override;
  // Port 61h with both speaker bits newly set rings the bell.
  void out_port(std::uint16_t port, std::uint8_t value) override;

 private:
  std::uint64_t ticks_since_start() const;  // since this PC was made
  std::uint64_t count() const;              // since the midnight before that
  std::uint16_t tick_word() const;          // the low word of count()
  void sleep_to_next_tick() const;

  int bell_fd_;
  std::uint64_t start_tick_;     // monotonic ticks when this PC was made
  std::uint64_t midnight_tick_;  // ticks since midnight at that moment
  std::uint64_t day_read_;       // days INT 1Ah 00h has already reported
  std::uint16_t last_peek_;      // what 0040:006Ch gave last
  std::uint8_t port_61_;
};

}  // namespace host

#endif  // PIXVET_PLATFORM_POSIX_PC_POSIX_H_
