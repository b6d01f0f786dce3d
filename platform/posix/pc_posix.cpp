// (platform/posix/pc_posix.cpp)
// The POSIX form's PC under pixvet's environment detection, pause and beep.
#include "platform/posix/pc_posix.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

const std::uint64_t NanosPerSecond = 1000000000;

// Timer input clocks since the monotonic clock's origin. Seconds and
// nanoseconds are scaled apart so that nothing overflows 64 bits.
std::uint64_t monotonic_ticks() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t clocks = std::uint64_t(now.tv_sec) * TimerInputHz +
                               std::uint64_t(now.tv_nsec) * TimerInputHz / NanosPerSecond;
  return clocks / TimerTickDivisor;
}

// The monotonic time at which tick number tick begins, rounded up so that a
// sleep until then never wakes early.
timespec monotonic_start_of(std::uint64_t tick) {
  const std::uint64_t clocks = tick * TimerTickDivisor;
  std::uint64_t seconds = clocks / TimerInputHz;
  std::uint64_t nanos =
      ((clocks % TimerInputHz) * NanosPerSecond + TimerInputHz - 1) / TimerInputHz;
  if (nanos >= NanosPerSecond) {
    ++seconds;
    nanos -= NanosPerSecond;
  }
  timespec at;
  at.tv_sec = time_t(seconds);
  at.tv_nsec = long(nanos);
  return at;
}

std::uint64_t ticks_since_local_midnight() {
  const time_t now = ::time(nullptr);
  tm local;
  if (localtime_r(&now, &local) == nullptr) return 0;
  const std::uint64_t seconds = std::uint64_t(local.tm_hour) * 3600 +
                                std::uint64_t(local.tm_min) * 60 + std::uint64_t(local.tm_sec);
  return seconds * TimerInputHz / TimerTickDivisor;
}

std::uint16_t ax_with_al(std::uint16_t ax, std::uint8_t al) {
  return std::uint16_t((ax & 0xFF00) | al);
}

}  // namespace

PosixPc::PosixPc(int bell_fd)
    : bell_fd_(bell_fd),
      start_tick_(monotonic_ticks()),
      midnight_tick_(ticks_since_local_midnight()),
      day_read_(0),
      last_peek_(0),
      port_61_(0x30) {}

std::uint64_t PosixPc::ticks_since_start() const { return monotonic_ticks() - start_tick_; }

std::uint64_t PosixPc::count() const { return midnight_tick_ + ticks_since_start(); }

void PosixPc::sleep_to_next_tick() const {
  const timespec at = monotonic_start_of(monotonic_ticks() + 1);
  // A signal may wake us early; the caller reads the clock and asks again.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

void PosixPc::interrupt(std::uint8_t number, PcRegisters* r) {
  const std::uint8_t ah = high_byte(r->ax);
  switch (number) {
    case DosInterrupt:
      if (ah == 0x30) {  // version 5.00, no OEM serial number
        r->ax = 0x0005;
        r->bx = 0;
        r->cx = 0;
      } else if (ah == 0x2B) {  // we never set the date: as for a bad date
        r->ax = ax_with_al(r->ax, 0xFF);
      }
      break;
    case ClockInterrupt:
      if (ah == 0x00) {
        const std::uint64_t total = count();
        const std::uint64_t day = total / TicksPerDay;
        const std::uint32_t today = std::uint32_t(total % TicksPerDay);
        r->cx = std::uint16_t(today >> 16);
        r->dx = std::uint16_t(today & 0xFFFF);
        r->ax = ax_with_al(r->ax, (day > day_read_) ? 1 : 0);
        day_read_ = day;
      }
      break;
    case DosIdleInterrupt:
      sleep_to_next_tick();
      break;
    case SystemInterrupt:
      if (r->ax == 0x1000) sleep_to_next_tick();
      break;
    case MultiplexInterrupt:
      // No multitasker answers 1600h; 1680h gives the rest of the tick to
      // the host by sleeping, never by spinning.
      if (r->ax == 0x1680) sleep_to_next_tick();
      break;
    default:
      break;
  }
}

std::uint16_t PosixPc::peek_word(std::uint16_t segment, std::uint16_t offset) {
  if (segment != BiosDataSegment || offset != BiosTickOffset) return 0;
  std::uint16_t word = tick_word();
  // Reading the same word again means someone is polling for the next tick
  // (the beep does, and gives up no slice): a short sleep keeps that from
  // spinning on the host's processor and costs the wait at most 1 ms.
  if (word == last_peek_) {
    const timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
    word = tick_word();
  }
  last_peek_ = word;
  return word;
}

std::uint16_t PosixPc::tick_word() const { return std::uint16_t((count() % TicksPerDay) & 0xFFFF); }

std::uint8_t PosixPc::in_port(std::uint16_t port) {
  return (port == SystemControlPort) ? port_61_ : 0xFF;
}

void PosixPc::out_port(std::uint16_t port, std::uint8_t value) {
  if (port != SystemControlPort) return;
  const bool was_on = (port_61_ & SpeakerGateBits) == SpeakerGateBits;
  const bool is_on = (value & SpeakerGateBits) == SpeakerGateBits;
  port_61_ = value;
  if (is_on && !was_on && isatty(bell_fd_) == 1) {
    // A failed bell is not worth a word; the beep only accompanies a report.
    ssize_t written;
    do {
      written = write(bell_fd_, "\a", 1);
    } while (written < 0 && errno == EINTR);
  }
}

PcServices* pc() {
  static PosixPc the_pc(STDERR_FILENO);
  return &the_pc;
}

}  // namespace host
