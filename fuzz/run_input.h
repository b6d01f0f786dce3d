// (fuzz/run_input.h)
// One input of the whole-run fuzz target: an options byte, then the graphic,
// FILES.BBS and the comment template, each after its length (two bytes, low
// first, cut to what is left), then the list file (the rest). The seed
// writer in tests/robust joins seeds the same way.
#ifndef PIXVET_FUZZ_RUN_INPUT_H_
#define PIXVET_FUZZ_RUN_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The options byte.
const unsigned RunDispositionMask = 0x03;  // 0 none, 1 rename, 2 delete, 3 none
const unsigned RunNameShift = 2;           // two bits: PIC.GIF, PIC.JPG, PIC.BMP, PIC
const unsigned RunRetainDates = 0x10;      // -R
const unsigned RunInfoOnly = 0x20;         // -I
const unsigned RunAllowGiflite = 0x40;     // ALLOW_GIFLITE Yes
const unsigned RunLogs = 0x80;             // LOG_FILE and CMT_LOG_FILE

struct RunInput {
  unsigned options = 0;
  std::string graphic;
  std::string description;
  std::string template_text;
  std::string list;
};

inline RunInput split_run_input(const std::uint8_t* data, std::size_t size) {
  RunInput input;
  std::size_t at = 0;
  if (at < size) input.options = data[at++];
  std::string* pieces[] = {&input.graphic, &input.description, &input.template_text};
  for (std::string* piece : pieces) {
    std::size_t length = 0;
    if (at < size) length = data[at++];
    if (at < size) length |= std::size_t(data[at++]) << 8;
    if (length > size - at) length = size - at;
    piece->assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  input.list.assign(reinterpret_cast<const char*>(data + at), size - at);
  return input;
}

inline std::string join_run_input(const RunInput& input) {
  std::string out(1, char(input.options));
  for (const std::string* piece : {&input.graphic, &input.description, &input.template_text}) {
    std::size_t length = piece->size() < 0xFFFF ? piece->size() : 0xFFFF;
    out += char(length & 0xFF);
    out += char(length >> 8);
    out += piece->substr(0, length);
  }
  return out + input.list;
}

#endif  // PIXVET_FUZZ_RUN_INPUT_H_
