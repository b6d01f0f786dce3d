// (fuzz/whole_run.cpp)
// The board on the in-memory volume, the in-process run and the promises
// held after it (fuzz/whole_run.h).
#include "fuzz/whole_run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "config/settings.h"
#include "formats/check.h"
#include "formats/detect.h"
#include "platform/platform.h"
#include "run/lifecycle.h"
#include "tests/support/memory_volume.h"
#include "vocabulary/codes.h"

const char* const GraphicFolders[3] = {"/BOARD/UP", "/BOARD/OTHER", "/BOARD/OTHER/SUB"};

namespace {

const std::size_t EntryNameMax = 12;  // an entry's name, dot included
const char* const NameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-#!$&(){}^'~";
const char* const BadName = "PIC.BAD";
const char* const WorkFiles[] = {"~PIXVET.CMT", "~PIXVET.DSC"};
// Each rewrite of FILES.BBS halves a run of carriage returns read as
// characters; past this many no run is left.
const int MaxRewrites = 18;

// The pause and the beep return at once; the clock stands still.
class NoPause : public TimingServices {
 public:
  ClockDate date() override { return ClockDate{7, 3, 2024, 4}; }
  ClockTime time() override { return ClockTime{14, 5, 9, 0}; }
  void pause(EnvironmentKind, std::int16_t) override {}
  void beep(std::uint16_t, std::uint16_t) override {}
};

NoPause no_pause;
char disk_buffer[DiskBufferSize];
char continuation_char = '|';  // SEC_DESC_CHAR of the run

// A line of a text file as the program reads it: a carriage return is
// dropped and the byte after it taken as it is; a Ctrl-Z is dropped. The
// program tells entries and continuation lines by the line's first read,
// which a Ctrl-Z (but for one at the very start) or its length ends.
struct TextLine {
  std::string_view text;
  std::size_t first_length = 0;  // the first read is this much of text
  std::string_view first_read() const { return text.substr(0, first_length); }
};

const std::size_t LineRead = 254;  // one read of a description line

// Where the next byte of a kind stands at or after a place (the end of
// the file for none); searched again only once the place has passed the
// last one found, so that a file of several MiB (read so for every input)
// costs one pass for each kind.
struct NextByte {
  const std::string& bytes;
  char byte;
  std::size_t at = 0;
  bool found = false;
  std::size_t from(std::size_t place) {
    if (!found || at < place) {
      const void* hit = place < bytes.size()
                            ? std::memchr(bytes.data() + place, byte, bytes.size() - place)
                            : nullptr;
      at =
          hit == nullptr ? bytes.size() : std::size_t(static_cast<const char*>(hit) - bytes.data());
      found = true;
    }
    return at;
  }
};

// The lines of a file as read, their text held in one block rather than a
// string each. Read again, it keeps its room: an input whose allocations
// outnumber its frees is searched for leaks, which costs many runs.
class TextLines {
 public:
  TextLines() = default;
  explicit TextLines(const std::string& bytes) { read(bytes); }
  TextLines(const TextLines&) = delete;  // the lines view the block
  TextLines& operator=(const TextLines&) = delete;
  void read(const std::string& bytes);
  std::size_t size() const { return lines_.size(); }
  const TextLine& operator[](std::size_t i) const { return lines_[i]; }

 private:
  struct Place {
    std::size_t begin, length, first_length;
  };
  std::string block_;
  std::vector<Place> places_;
  std::vector<TextLine> lines_;
};

void TextLines::read(const std::string& bytes) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  block_.resize(size);  // never more than the bytes
  char* const text = block_.data();
  std::size_t used = 0;
  places_.clear();
  lines_.clear();
  NextByte feed{bytes, '\n'};
  NextByte ret{bytes, '\r'};
  NextByte stop{bytes, '\x1A'};
  std::size_t i = 0;
  while (i < size) {
    const std::size_t end = feed.from(i) < size ? feed.at + 1 : size;
    const std::size_t begin = used;
    std::size_t first_length = 0;
    bool reading_first = true;
    auto take = [&](const char* from, std::size_t count) {
      std::memcpy(text + used, from, count);
      used += count;
      if (!reading_first) return;
      first_length += count;
      if (first_length >= LineRead) {
        first_length = LineRead;
        reading_first = false;
      }
    };
    while (i < end) {
      const std::size_t special = std::min({ret.from(i), stop.from(i), end});
      take(data + i, special - i);
      i = special;
      if (i == end) break;
      if (data[i] == '\x1A') {
        if (used != begin) reading_first = false;
        ++i;
        continue;
      }
      // A carriage return: the byte after it is taken as it is.
      if (i + 1 >= size) {
        i = size;
        break;
      }
      take(data + i + 1, 1);
      i += 2;
    }
    if (used != begin) places_.push_back(Place{begin, used - begin, first_length});
  }
  for (const Place& place : places_) {
    lines_.push_back(
        TextLine{std::string_view(text + place.begin, place.length), place.first_length});
  }
}

// The old description file's lines, read once for both runs of an input.
const TextLines& lines_before(const std::string& bytes) {
  static std::string read_from;
  static TextLines lines;
  static bool read = false;
  if (!read || read_from != bytes) {
    read_from = bytes;
    lines.read(read_from);
    read = true;
  }
  return lines;
}

bool is_continuation(const TextLine& line) {
  const std::string_view text = line.first_read();
  if (text.find('\0') != std::string::npos || text.empty() || text[0] != ' ') return false;
  std::size_t at = text.find_first_not_of(' ');
  return at != std::string::npos && text[at] == continuation_char;
}

// An entry line (a name of 1 to 12 characters, at most one dot, not first,
// then a blank or the end; under LONG_NAMES any characters above a blank,
// up to a long name's length, their letters in any case) that begins with
// name, followed by a blank, the end or a dot.
bool long_names = false;  // LONG_NAMES of the run

bool is_entry_of(std::string_view line, std::string_view name) {
  // Most lines are not the graphic's: the name is looked at first.
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((long_names ? upper_letter(line[i]) : line[i]) != name[i]) return false;
  }
  if (line.size() != name.size() && line[name.size()] != ' ' && line[name.size()] != '.') {
    return false;
  }
  if (line.find('\0') != std::string::npos || line.empty() || line[0] == '.') return false;
  if (long_names) {
    std::size_t length = 0;
    while (length < line.size() && std::uint8_t(line[length]) > ' ') ++length;
    return length >= 1 && length <= std::size_t(SearchNameMax);
  }
  std::size_t end = line.find(' ');
  const std::string_view word = line.substr(0, end);
  if (word.empty() || word.size() > EntryNameMax) return false;
  std::size_t dots = 0;
  for (char c : word) {
    if (c == '.') {
      ++dots;
    } else if (c == 0 || std::strchr(NameCharacters, c) == nullptr) {
      return false;
    }
  }
  return dots <= 1;
}

bool is_graphic_entry(const TextLine& line, std::string_view name) {
  return is_entry_of(line.first_read(), name) || is_entry_of(line.first_read(), BadName);
}

// A line as read, written in text mode and read again: a carriage return
// read as a character is dropped then, as is every such one of the board's
// lines once the program has rewritten the file (the text rule, not the
// update, loses it). A Ctrl-Z read as a character gets its carriage return
// back, so that it stays a character.
std::string read_again(std::string_view text) {
  std::string written;
  for (char c : text) {
    if (c == '\n' || c == '\x1A') written += '\r';
    written += c;
  }
  std::string out;
  const TextLines lines(written);
  for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i].text;
  return out;
}

// The lines of a description file that are not about the file name (nor
// its BAD name): not its entry lines, nor the continuation lines after them.
// The old file's lines are taken as the program writes them back after
// rewriting the file that many times (once for each time a run meets the
// graphic); those rewritten are kept in store.
std::vector<std::string_view> other_lines(const TextLines& lines, std::string_view name,
                                          int rewrites, std::vector<std::string>* store) {
  std::vector<std::string_view> out;
  if (rewrites > 0) store->reserve(lines.size());  // no move: out views them
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view text = lines[i].text;
    bool entry = is_graphic_entry(lines[i], name);
    if (rewrites > 0 && !entry) {
      // Rewritten, a line reads as the program wrote it: a Ctrl-Z that
      // ended its first read is gone, and a later rewrite in the run may
      // take it for the graphic's entry.
      std::string again(text);
      for (int n = 0; n < rewrites; ++n) {
        again = read_again(again);
        const std::string_view first = std::string_view(again).substr(0, LineRead);
        entry = entry || is_entry_of(first, name) || is_entry_of(first, BadName);
      }
      store->push_back(std::move(again));
      text = store->back();
    }
    if (entry) {
      while (i + 1 < lines.size() && is_continuation(lines[i + 1])) ++i;
      continue;
    }
    if (!text.empty()) out.push_back(text);  // a lone carriage return, gone
  }
  return out;
}

std::string last_difference;

// Bytes outside printable ASCII as \xNN, for the finding's message.
std::string escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
      out += hex;
    }
  }
  return out;
}

// Whether the new description file holds the old one's lines that are not
// about the graphic (as rewrites left them), in order, with nothing but the
// graphic's entry lines and indented lines between them; else
// last_difference says where.
bool keeps_other_lines(const TextLines& old_lines, const TextLines& is, std::string_view name,
                       int rewrites) {
  std::vector<std::string> store;
  const std::vector<std::string_view> was = other_lines(old_lines, name, rewrites, &store);
  std::size_t at = 0;
  // The graphic's own entry lines as they were: a rewrite may leave them
  // as they stand (a Ctrl-Z that ended the first read of one gone).
  std::unordered_set<std::string_view> entries;  // a long file holds thousands
  for (std::size_t i = 0; i < old_lines.size(); ++i) {
    if (is_graphic_entry(old_lines[i], name)) entries.insert(old_lines[i].text);
  }
  // A line the update wrote: it begins with the name (or the BAD name), or
  // with a blank. The old text it carries on may hold anything.
  auto about = [&](const TextLine& line) {
    const std::string_view text = line.text;
    if (entries.count(text) != 0) return true;
    for (const std::string_view n : {name, std::string_view(BadName)}) {
      if (text.compare(0, n.size(), n) == 0 &&
          (text.size() == n.size() || text[n.size()] == ' ' || text[n.size()] == '.')) {
        return true;
      }
    }
    // SEC_DESC_COL 1 puts SEC_DESC_CHAR first, a line no later run reads
    // as a continuation line.
    return !text.empty() && (text[0] == ' ' || text[0] == continuation_char);
  };
  for (std::size_t i = 0; i < was.size(); ++i) {
    while (at < is.size() && is[at].text != was[i]) {
      if (!about(is[at])) {
        last_difference = "\"" + escaped(is[at].text) + "\" where \"" + escaped(was[i]) + "\" was";
        return false;
      }
      ++at;
    }
    if (at == is.size()) {
      last_difference = "\"" + escaped(was[i]) + "\" is gone";
      return false;
    }
    ++at;
  }
  for (; at < is.size(); ++at) {
    if (!about(is[at])) {
      last_difference = "\"" + escaped(is[at].text) + "\" is new";
      return false;
    }
  }
  return true;
}

// The file passes its checker with the settings the run applied, but for
// ALLOW_GIFLITE: a file is rewritten only when it passed, so "GIFLITE" in
// it afterwards can only come from the board's own template.
bool passes(const std::string& path, const Settings& settings, bool info_only) {
  Stream* stream = open_shared(path.c_str(), "rb", DenyWrite);
  if (stream == nullptr) broken("the graphic opens for the check", path);
  std::string bytes;
  memory_volume::read(path, &bytes);
  FileRecord record = {};
  record.original_size = std::int32_t(bytes.size());
  CheckOptions options = {};
  options.info_only = info_only;
  options.trim = true;
  options.allow_giflite = true;
  options.work_buffer = disk_buffer;
  options.jpeg_header = settings.jpeg_header;
  options.bmp_modern = settings.bmp_modern != 0;
  options.sauce = settings.sauce != 0;
  record.format = detect_format(stream, settings.png_check != 0, settings.bmp_modern != 0,
                                settings.webp_check != 0);
  ResultCode result = check_by_format(stream, &record, options);
  stream_close(stream);
  return result == Passed;
}

// The graphic in folder: under its name old, cut or sound; else where the
// disposition puts it, or deleted by it.
void check_graphic(const Board& before, const std::string& folder, const Settings& settings,
                   bool info_only) {
  const std::string own = folder + "/" + before.name;
  const std::string bad = folder + "/" + BadName;
  std::string now;
  const bool at_own = memory_volume::read(own, &now);
  std::string moved;
  const bool at_bad = before.name != BadName && memory_volume::read(bad, &moved);
  if (at_own && at_bad) broken("the graphic is there twice", own);
  if (!at_own && !at_bad && settings.disposition != DeleteFailed)
    broken("the graphic is lost", own);
  if (at_bad && settings.disposition != RenameFailed) {
    broken("the graphic is renamed though it is not to be", own);
  }
  const std::string& bytes = at_own ? now : moved;
  const std::string& path = at_own ? own : bad;
  const std::string& old = before.graphic;
  if ((at_own || at_bad) && bytes != old &&
      !(bytes.size() < old.size() && old.compare(0, bytes.size(), bytes) == 0) &&
      !passes(path, settings, info_only)) {
    broken("the graphic is neither its old bytes, nor cut, nor sound", path);
  }
}

// Every line of the JSON log, as the run's settings name it, parses.
void check_json(const Settings& settings) {
  std::string text;
  if (is_standard_stream_name(settings.json_log)) {
    text = memory_volume::take_console();
  } else {
    // A sysop who names the log, the comment log or a file of the board for
    // it gets the JSON lines among that file's own.
    FileId json = {};
    if (path_file_id(settings.json_log, &json) != 0) return;  // never opened: the run said so
    const char* const others[] = {
        settings.log_file, settings.cmt_log_file, "PIXVET.CFG", "GIF.TPL", "JPEG.TPL", "PNG.TPL",
        "LIST.TXT",        "UP\\FILES.BBS"};
    for (const char* other : others) {
      FileId id = {};
      if (other[0] != 0 && path_file_id(other, &id) == 0 && same_file(id, json)) return;
    }
    Stream* log = open_shared(settings.json_log, "rb", DenyWrite);
    if (log == nullptr) return;  // never opened: the run said so
    char block[4096];
    for (std::int32_t got; (got = stream_read(log, block, sizeof block)) > 0;) {
      text.append(block, std::size_t(got));
    }
    stream_close(log);
  }
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) broken("the JSON log ends inside a line");
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!nlohmann::json::accept(line)) {
      broken("a JSON line is valid JSON",
             std::string(settings.json_log) + ": \"" + escaped(line) + "\"");
    }
    at = end + 1;
  }
}

// The settings PIXVET.CFG gives, by the program's reader, and its code.
// Most inputs are mutated from one with the same configuration, so the
// last few files read are kept with their settings; a file read before is
// not read again (its warnings, said to the run's standard error, are not
// said again).
Int read_settings(Settings* settings) {
  struct Read {
    std::string text;
    Settings settings;
    Int code;
  };
  // A ring whose slots keep their room: an input whose allocations
  // outnumber its frees is searched for leaks, which costs many runs.
  const std::size_t KeptMax = 8;
  static Read kept[KeptMax];
  static std::size_t filled = 0;
  static std::size_t next = 0;
  char opened[MaxPath + 1];
  const ConfigurationFile where = {"PIXVET.CFG", "", opened, sizeof opened};
  const std::string* text = memory_volume::contents("/BOARD/PIXVET.CFG");
  if (text == nullptr) return read_configuration(where, settings);
  for (std::size_t i = 0; i < filled; ++i) {
    if (kept[i].text == *text) {
      *settings = kept[i].settings;
      return kept[i].code;
    }
  }
  const Int code = read_configuration(where, settings);
  Read& slot = kept[next];
  slot.text.assign(*text);
  slot.settings = *settings;
  slot.code = code;
  next = (next + 1) % KeptMax;
  if (filled < KeptMax) ++filled;
  return code;
}

}  // namespace

// The coverage counters of the fuzz build (SanitizerCoverage's inline
// 8-bit counters), found by their section's bounds.
extern "C" {
extern std::uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern std::uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

namespace {

// The promises' own use of the program's code (its reader, its checkers)
// is no coverage of the run: the counters are put back as the run left
// them, so that the run alone steers the fuzzer and an input counts the
// same whatever came before it.
class RunCoverageKept {
 public:
  RunCoverageKept() {
    if (__start___sancov_cntrs != nullptr) {
      kept_.assign(__start___sancov_cntrs, __stop___sancov_cntrs);
    }
  }
  ~RunCoverageKept() {
    if (!kept_.empty()) std::memcpy(__start___sancov_cntrs, kept_.data(), kept_.size());
  }
  RunCoverageKept(const RunCoverageKept&) = delete;
  RunCoverageKept& operator=(const RunCoverageKept&) = delete;

 private:
  std::vector<std::uint8_t> kept_;
};

}  // namespace

[[noreturn]] void broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "broken promise: %s%s%s\n", what, detail.empty() ? "" : ": ",
               detail.c_str());
  std::abort();
}

void use_fast_timing() { replace_timing(&no_pause); }

void lay_out(const Board& board) {
  use_fast_timing();
  memory_volume::reset();
  for (const char* folder : GraphicFolders) {
    if (!memory_volume::make_directories(folder)) broken("a board folder", folder);
  }
  const std::pair<std::string, const std::string*> files[] = {
      {"/BOARD/PIXVET.CFG", &board.config},      {"/BOARD/GIF.TPL", &board.template_text},
      {"/BOARD/JPEG.TPL", &board.template_text}, {"/BOARD/PNG.TPL", &board.template_text},
      {"/BOARD/LIST.TXT", &board.list},          {"/BOARD/UP/FILES.BBS", &board.description},
  };
  for (const auto& file : files) {
    if (!memory_volume::write(file.first, *file.second)) broken("a board file", file.first);
  }
  for (const char* folder : GraphicFolders) {
    memory_volume::write(std::string(folder) + "/" + board.name, board.graphic);
  }
  memory_volume::change_directory("/BOARD");
}

int run_on_board(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"pixvet"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int code = run_program(int(words.size()), argv.data());
  stream_flush(console());
  memory_volume::change_directory("/BOARD");
  return code;
}

void check_promises(const Board& before, bool info_only) {
  const RunCoverageKept coverage;
  if (memory_volume::open_files() != 0) broken("every file the run opened is closed");
  // The settings the run read, by the reader it read them with; defaults
  // where the file is refused, which changes nothing on the board.
  Settings settings = {};
  const Int configured = read_settings(&settings);
  for (const char* folder : GraphicFolders) check_graphic(before, folder, settings, info_only);
  continuation_char = settings.sec_desc_char;
  long_names = settings.long_names != 0;

  // Untouched, or rewritten by the program: the old lines not about the
  // graphic come in their order, and whatever stands between them is an
  // entry of the graphic or an indented line of one. Unnamed by -D,
  // FILES.BBS is one more file of the upload folder, checked and disposed
  // of as any other.
  if (before.described) {
    const std::string* description = memory_volume::contents("/BOARD/UP/FILES.BBS");
    if (description == nullptr) broken("FILES.BBS is lost");
    bool kept = false;
    std::string first_difference;
    const TextLines& old_lines = lines_before(before.description);
    static TextLines new_lines;
    new_lines.read(*description);
    for (int rewrites = 0; rewrites <= MaxRewrites && !kept; ++rewrites) {
      kept = keeps_other_lines(old_lines, new_lines, before.name, rewrites);
      if (rewrites == 0) first_difference = last_difference;
    }
    if (!kept) broken("FILES.BBS lost or changed a line not about the graphic", first_difference);
  }
  for (const char* folder : {"/BOARD", "/BOARD/UP", "/BOARD/OTHER", "/BOARD/OTHER/SUB"}) {
    for (const char* work : WorkFiles) {
      if (memory_volume::exists(std::string(folder) + "/" + work)) {
        broken("a work file is left", std::string(folder) + "/" + work);
      }
    }
  }
  // A configuration the reader refuses ends the run before any JSON.
  if (configured == 0 && settings.json_log[0] != 0) check_json(settings);
  memory_volume::release();
}
