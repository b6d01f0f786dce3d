// (fuzz/run_input.h)
// One input of the whole-run fuzz target: two option bytes and a repeat
// byte, then the graphic, FILES.BBS, the comment template and the chosen
// configuration lines, each after its length (two bytes, low first, cut to
// what is left), then the list file (the rest). The seed writer in
// tests/robust joins seeds the same way.
#ifndef PIXVET_FUZZ_RUN_INPUT_H_
#define PIXVET_FUZZ_RUN_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The first options byte.
const unsigned RunDispositionMask = 0x03;  // 0 none, 1 rename, 2 delete, 3 none
const unsigned RunNameShift = 2;           // two bits: PIC.GIF, PIC.JPG, PIC.BMP, PIC
const unsigned RunRetainDates = 0x10;      // -R
const unsigned RunInfoOnly = 0x20;         // -I
const unsigned RunAllowGiflite = 0x40;     // ALLOW_GIFLITE Yes
const unsigned RunLogs = 0x80;             // LOG_FILE and CMT_LOG_FILE

// The second: the file specification, the JSON log, the other switches.
const unsigned RunSpecMask = 0x03;         // -F@LIST.TXT, -FUP\*.*, -FUP\PIC*, -F@LIST.TXT
const unsigned RunJsonFile = 0x04;         // JSON_LOG RUN.JSN
const unsigned RunJsonOutput = 0x08;       // JSON_LOG - (standard output)
const unsigned RunNoDescription = 0x10;    // no -D
const unsigned RunLoud = 0x20;             // no -Q
const unsigned RunNoTemplates = 0x40;      // no comment template: the strips alone
const unsigned RunLongDescription = 0x80;  // FILES.BBS repeated (the repeat byte)

// The repeat byte: FILES.BBS is repeated 2^(repeat & 15) times under
// RunLongDescription, up to LongDescriptionMax bytes; the list names the
// copies of the graphic outside the upload folder; and which runs are made.
const unsigned RunRepeatMask = 0x0F;
const unsigned RunListOther = 0x10;   // OTHER\<name>
const unsigned RunListSub = 0x20;     // other/sub/*.*
const unsigned RunInsertOnly = 0x40;  // the inserting run, not the stripping one
const unsigned RunBoth = 0x80;        // both runs, the stripping one first
const std::size_t LongDescriptionMax = std::size_t(4) << 20;

struct RunInput {
  unsigned options = 0;
  unsigned more = 0;
  unsigned repeat = 0;
  std::string graphic;
  std::string description;
  std::string template_text;
  std::string keywords;  // the chosen configuration lines, coded (fuzz/run_fuzz.cpp)
  std::string list;
};

inline RunInput split_run_input(const std::uint8_t* data, std::size_t size) {
  RunInput input;
  std::size_t at = 0;
  for (unsigned* byte : {&input.options, &input.more, &input.repeat}) {
    if (at < size) *byte = data[at++];
  }
  std::string* pieces[] = {&input.graphic, &input.description, &input.template_text,
                           &input.keywords};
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
  std::string out;
  for (unsigned byte : {input.options, input.more, input.repeat}) out += char(byte);
  for (const std::string* piece :
       {&input.graphic, &input.description, &input.template_text, &input.keywords}) {
    std::size_t length = piece->size() < 0xFFFF ? piece->size() : 0xFFFF;
    out += char(length & 0xFF);
    out += char(length >> 8);
    out += piece->substr(0, length);
  }
  return out + input.list;
}

#endif  // PIXVET_FUZZ_RUN_INPUT_H_
