// (tests/support/sauce_data.h)
// SAUCE tails built field by field: the 128-byte record, the comment block
// before it, and the end-of-file byte before both.
#ifndef PIXVET_TESTS_SUPPORT_SAUCE_DATA_H_
#define PIXVET_TESTS_SUPPORT_SAUCE_DATA_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

// Offsets in the record.
const std::size_t SauceFileSizeOffset = 90;
const std::size_t SauceCommentCountOffset = 104;

struct SauceFields {
  std::string title = "Harbor Lights";  // padded with blanks to its field
  std::string author = "Ann Artist";
  std::string group = "Night Crew";
  std::string date = "19961231";
  std::uint32_t file_size = 0;
  unsigned data_type = 2;  // Bitmap
  unsigned file_type = 0;  // GIF
  unsigned tinfo[4] = {0, 0, 0, 0};
  unsigned tflags = 0;
  std::string font = "";
  std::vector<std::string> comments;  // each padded with blanks to 64 bytes
  int comment_count = -1;             // the record's count; -1: comments.size()
  bool eof_byte = true;               // 1Ah before the block or the record
};

// The 128 bytes of the record: "SAUCE", "00", the fields.
Bytes sauce_record(const SauceFields& fields);
// The end-of-file byte when asked, the comment block when there are lines,
// then the record.
Bytes sauce_tail(const SauceFields& fields);

#endif  // PIXVET_TESTS_SUPPORT_SAUCE_DATA_H_
