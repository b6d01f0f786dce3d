// (vocabulary/sauce.h)
// What a file's SAUCE record says, as the checked file's record carries it
// to the comment log, the @-variables, the description and the JSON log.
#ifndef PIXVET_VOCABULARY_SAUCE_H_
#define PIXVET_VOCABULARY_SAUCE_H_

#include <cstdint>

#include "platform/target.h"

// The record's character fields (SAUCE 00.5, "SAUCE Record"), and the
// comment block's lines ("Comment Block").
const Int SauceTitleSize = 35;
const Int SauceAuthorSize = 20;
const Int SauceGroupSize = 20;
const Int SauceDateSize = 8;
const Int SauceFontSize = 22;  // TInfoS
const Int SauceCommentLineSize = 64;
const Int SauceCommentLinesMax = 255;

// The DataType of a bitmap, whose TInfo1 to TInfo3 are width, height and
// pixel depth.
const std::uint8_t SauceBitmap = 2;

struct SauceRecord {
  bool present;             // a whole tail that the image leaves alone
  std::int32_t start;       // the tail's first byte: its end-of-file byte, comment block or record
  std::int32_t length;      // of the whole tail
  bool eof_byte;            // the tail opens with the end-of-file byte 1Ah
  std::uint32_t file_size;  // FileSize as found
  // The texts, code page 437, blanks and zeros at the end cut.
  char title[SauceTitleSize + 1];
  char author[SauceAuthorSize + 1];
  char group[SauceGroupSize + 1];
  char date[SauceDateSize + 1];  // CCYYMMDD
  std::uint8_t data_type;
  std::uint8_t file_type;
  std::uint16_t tinfo[4];
  std::uint8_t tflags;
  char font[SauceFontSize + 1];
  Int comment_count;  // lines in comments
  char comments[SauceCommentLinesMax][SauceCommentLineSize + 1];
};

#endif  // PIXVET_VOCABULARY_SAUCE_H_
