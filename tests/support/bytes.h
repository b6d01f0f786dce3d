// (tests/support/bytes.h)
// A byte string built in the test, field by field, and a comparison that
// names the first differing offset.
#ifndef PIXVET_TESTS_SUPPORT_BYTES_H_
#define PIXVET_TESTS_SUPPORT_BYTES_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct Bytes {
  std::string data;

  Bytes() {}
  explicit Bytes(const std::string& text) : data(text) {}

  Bytes& u8(unsigned value);
  Bytes& le16(unsigned value);
  Bytes& le32(std::uint32_t value);
  Bytes& be16(unsigned value);
  Bytes& text(const std::string& value);  // the characters, no terminator
  Bytes& fill(std::size_t count, unsigned value);
  Bytes& append(const Bytes& more);
  std::size_t size() const { return data.size(); }
  Bytes prefix(std::size_t length) const { return Bytes(data.substr(0, length)); }
};

// "" when equal, else a description of the first difference.
std::string first_difference(const std::string& want, const std::string& got);

// text as a text stream writes it: every LF as CR LF.
std::string crlf(const std::string& text);

#define EXPECT_BYTES_EQ(want, got) EXPECT_EQ("", first_difference((want), (got)))

#endif  // PIXVET_TESTS_SUPPORT_BYTES_H_
