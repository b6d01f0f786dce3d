// (tests/support/bytes.cpp)
// Byte strings for fixtures and their comparison.
#include "tests/support/bytes.h"

#include <cstdio>

Bytes& Bytes::u8(unsigned value) {
  data.push_back(char(value & 0xFF));
  return *this;
}
Bytes& Bytes::le16(unsigned value) { return u8(value).u8(value >> 8); }
Bytes& Bytes::le32(std::uint32_t value) { return le16(value & 0xFFFF).le16(value >> 16); }
Bytes& Bytes::be16(unsigned value) { return u8(value >> 8).u8(value); }
Bytes& Bytes::text(const std::string& value) {
  data += value;
  return *this;
}
Bytes& Bytes::fill(std::size_t count, unsigned value) {
  data.append(count, char(value & 0xFF));
  return *this;
}
Bytes& Bytes::append(const Bytes& more) {
  data += more.data;
  return *this;
}

std::string first_difference(const std::string& want, const std::string& got) {
  if (want == got) return "";
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  char text[200];
  if (at == want.size() || at == got.size()) {
    snprintf(text, sizeof text, "lengths differ: want %zu bytes, got %zu (equal up to %zu)",
             want.size(), got.size(), at);
  } else {
    snprintf(text, sizeof text, "offset %zu: want 0x%02X, got 0x%02X (want %zu bytes, got %zu)", at,
             unsigned(std::uint8_t(want[at])), unsigned(std::uint8_t(got[at])), want.size(),
             got.size());
  }
  return text;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
