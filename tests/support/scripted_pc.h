// (tests/support/scripted_pc.h)
// A PC whose answers and tick readings a test writes down, and which logs
// every call made of it.
#ifndef PIXVET_TESTS_SUPPORT_SCRIPTED_PC_H_
#define PIXVET_TESTS_SUPPORT_SCRIPTED_PC_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc_services.h"

class ScriptedPc : public PcServices {
 public:
  // Logged as "int 21 ax=2B01 cx=4445 dx=5351" (zero bx, cx, dx left out).
  void interrupt(std::uint8_t number, PcRegisters* registers) override;
  // Logged as "peek 0040:006C". The tick word, and INT 1Ah 00h's DX, give
  // the next entry of tick_readings.
  std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset) override;
  // Logged as "in 61" and "out 61 33".
  std::uint8_t in_port(std::uint16_t port) override;
  void out_port(std::uint16_t port, std::uint8_t value) override;

  // Answers. The defaults are plain DOS 5: it refuses the impossible date of
  // the DESQview check with FFh and leaves AL of the Windows check at 0.
  std::uint8_t dos_major = 5;
  std::uint8_t desqview_al = 0xFF;
  std::uint8_t windows_al = 0x00;
  std::uint8_t port_61 = 0x30;

  // Successive readings of the tick count. When they run out the clock goes
  // on one tick per reading, so a faulty wait still ends, and
  // readings_ran_out says so.
  std::vector<std::uint16_t> tick_readings;
  std::size_t readings_taken = 0;
  bool readings_ran_out = false;

  std::vector<std::string> calls;

  // How many logged calls equal call.
  int count(const std::string& call) const;

 private:
  std::uint16_t next_reading();
  std::uint16_t last_reading_ = 0;
};

#endif  // PIXVET_TESTS_SUPPORT_SCRIPTED_PC_H_
