// (tests/support/scripted_pc.cpp)
#include "tests/support/scripted_pc.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

void ScriptedPc::interrupt(std::uint8_t number, PcRegisters* r) {
  std::string call = "int " + hex(number, 2) + " ax=" + hex(r->ax, 4);
  if (r->bx != 0) call += " bx=" + hex(r->bx, 4);
  if (r->cx != 0) call += " cx=" + hex(r->cx, 4);
  if (r->dx != 0) call += " dx=" + hex(r->dx, 4);
  calls.push_back(call);

  const std::uint8_t ah = high_byte(r->ax);
  auto set_al = [r](std::uint8_t al) { r->ax = std::uint16_t((r->ax & 0xFF00) | al); };
  if (number == DosInterrupt && ah == 0x30) {
    r->ax = dos_major;  // minor version 0
  } else if (number == DosInterrupt && ah == 0x2B) {
    set_al(desqview_al);
  } else if (number == MultiplexInterrupt && r->ax == 0x1600) {
    set_al(windows_al);
  } else if (number == ClockInterrupt && ah == 0x00) {
    r->cx = 0;
    r->dx = next_reading();
    set_al(0);
  }
}

std::uint16_t ScriptedPc::peek_word(std::uint16_t segment, std::uint16_t offset) {
  calls.push_back("peek " + hex(segment, 4) + ":" + hex(offset, 4));
  if (segment == BiosDataSegment && offset == BiosTickOffset) return next_reading();
  return 0;
}

std::uint8_t ScriptedPc::in_port(std::uint16_t port) {
  calls.push_back("in " + hex(port, 2));
  return (port == SystemControlPort) ? port_61 : 0xFF;
}

void ScriptedPc::out_port(std::uint16_t port, std::uint8_t value) {
  calls.push_back("out " + hex(port, 2) + " " + hex(value, 2));
  if (port == SystemControlPort) port_61 = value;
}

int ScriptedPc::count(const std::string& call) const {
  return int(std::count(calls.begin(), calls.end(), call));
}

std::uint16_t ScriptedPc::next_reading() {
  if (readings_taken < tick_readings.size()) {
    last_reading_ = tick_readings[readings_taken];
  } else {
    readings_ran_out = true;
    last_reading_ = std::uint16_t(last_reading_ + 1);
  }
  ++readings_taken;
  return last_reading_;
}
