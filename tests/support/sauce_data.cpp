// (tests/support/sauce_data.cpp)
// SAUCE tails built field by field.
#include "tests/support/sauce_data.h"

namespace {

// text cut or padded with blanks to size.
std::string padded(const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size);
  field.resize(size, ' ');
  return field;
}

}  // namespace

Bytes sauce_record(const SauceFields& f) {
  Bytes record;
  record.text("SAUCE00")
      .text(padded(f.title, 35))
      .text(padded(f.author, 20))
      .text(padded(f.group, 20))
      .text(padded(f.date, 8))
      .le32(f.file_size)
      .u8(f.data_type)
      .u8(f.file_type);
  for (unsigned value : f.tinfo) record.le16(value);
  const int count = f.comment_count >= 0 ? f.comment_count : int(f.comments.size());
  record.u8(unsigned(count)).u8(f.tflags);
  std::string font = f.font.substr(0, 22);
  font.resize(22, '\0');
  return record.text(font);
}

Bytes sauce_tail(const SauceFields& f) {
  Bytes tail;
  if (f.eof_byte) tail.u8(0x1A);
  if (!f.comments.empty()) {
    tail.text("COMNT");
    for (const std::string& line : f.comments) tail.text(padded(line, 64));
  }
  return tail.append(sauce_record(f));
}
