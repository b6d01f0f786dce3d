// (fuzz/run_fuzz.cpp)
// libFuzzer target: whole runs. One input (fuzz/run_input.h) gives a graphic,
// FILES.BBS, a comment template and a list file; they are written into a
// fresh scratch board and the program runs on it in-process, twice: once
// stripping comments and replacing them with INFO_POS off, once inserting
// with INFO_POS on, both updating the description. After each run the
// graphic is its old bytes, its old bytes cut, or a file its checker passes
// (where the disposition leaves it), FILES.BBS keeps every line not about
// it, and no work file is left; a broken promise aborts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/check.h"
#include "formats/detect.h"
#include "fuzz/run_input.h"
#include "platform/platform.h"
#include "run/lifecycle.h"
#include "run/run_state.h"

namespace {

const std::size_t MaxInput = 1 << 17;
const std::size_t EntryNameMax = 12;  // an entry's name, dot included
const char* const NameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-#!$&(){}^'~";
const char* const Names[] = {"PIC.GIF", "PIC.JPG", "PIC.BMP", "PIC"};
const char* const BadName = "PIC.BAD";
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
std::string base;   // the scratch folder: the console file and the board
std::string board;  // base + "/board", where each run starts
char outer[4096];   // the directory the fuzzer started in
char disk_buffer[DiskBufferSize];

[[noreturn]] void broken(const char* what, const std::string& detail = "") {
  if (chdir(outer) != 0) std::perror("chdir");
  std::fprintf(stderr, "broken promise: %s%s%s\n", what, detail.empty() ? "" : ": ",
               detail.c_str());
  std::abort();
}

void remove_tree(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string full = path + "/" + name;
    struct stat info;
    if (lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      remove_tree(full);
      rmdir(full.c_str());
    } else {
      unlink(full.c_str());
    }
  }
  closedir(dir);
}

void remove_base() {
  remove_tree(base);
  rmdir(base.c_str());
}

void put(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) broken("a scratch file opens", path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) broken("a scratch file takes its bytes", path);
    done += std::size_t(n);
  }
  close(fd);
}

bool get(const std::string& path, std::string* bytes) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bytes->clear();
  char block[65536];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) bytes->append(block, std::size_t(n));
  close(fd);
  return true;
}

void set_up_once() {
  if (!base.empty()) return;
  if (getcwd(outer, sizeof outer) == nullptr) broken("the starting directory is known");
  // In memory where the host has it: every run writes and syncs its files.
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "/dev/shm/pixvet-run-XXXXXX");
  if (mkdtemp(pattern) == nullptr) {
    std::snprintf(pattern, sizeof pattern, "/tmp/pixvet-run-XXXXXX");
    if (mkdtemp(pattern) == nullptr) broken("a scratch folder");
  }
  base = pattern;
  board = base + "/board";
  std::atexit(remove_base);
  // The console goes to a file beside the board, emptied before each run,
  // so that no search of the board ever meets it.
  int console = open((base + "/console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (console < 0 || dup2(console, 1) < 0) broken("the console file");
  close(console);
  replace_timing(&no_pause);
}

// The list as given, but every specification kept inside the upload area:
// a line with a drive or a separator is dropped, the others are put under
// UP\ (comment lines stay as they are), and the graphic's own line follows.
std::string board_list(const std::string& given, const char* name) {
  std::string out;
  std::size_t at = 0;
  while (at < given.size()) {
    std::size_t end = given.find('\n', at);
    end = (end == std::string::npos) ? given.size() : end + 1;
    std::string line = given.substr(at, end - at);
    at = end;
    if (line.find_first_of("/\\:") != std::string::npos) continue;
    std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] != ';' && line[first] != '\r' &&
        line[first] != '\n') {
      line = "UP\\" + line;
    }
    out += line;
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out + "UP\\" + name + "\r\n";
}

// A line of a text file as the program reads it: a carriage return is
// dropped and the byte after it taken as it is; a Ctrl-Z is dropped. The
// program tells entries and continuation lines by the line's first read,
// which a Ctrl-Z (but for one at the very start) or its length ends.
struct TextLine {
  std::string text;
  std::string first_read;
};

const std::size_t LineRead = 254;  // one read of a description line

std::vector<TextLine> lines_as_read(const std::string& bytes) {
  std::vector<TextLine> lines;
  TextLine line;
  bool reading_first = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\x1A') {
      if (!line.text.empty()) reading_first = false;
      continue;
    }
    if (c == '\r') {
      if (++i >= bytes.size()) break;
      c = bytes[i];
    }
    line.text += c;
    if (reading_first) line.first_read += c;
    if (line.first_read.size() >= LineRead) reading_first = false;
    if (c == '\n') {
      lines.push_back(line);
      line = TextLine();
      reading_first = true;
    }
  }
  if (!line.text.empty()) lines.push_back(line);
  return lines;
}

bool is_continuation(const TextLine& line) {
  const std::string& text = line.first_read;
  if (text.find('\0') != std::string::npos || text.empty() || text[0] != ' ') return false;
  std::size_t at = text.find_first_not_of(' ');
  return at != std::string::npos && text[at] == '|';
}

// An entry line (a name of 1 to 12 characters, at most one dot, not first,
// then a blank or the end) that begins with name, followed by a blank, the
// end or a dot.
bool is_entry_of(const std::string& line, const std::string& name) {
  if (line.find('\0') != std::string::npos || line.empty() || line[0] == '.') return false;
  std::size_t end = line.find(' ');
  std::string word = line.substr(0, end);
  if (word.empty() || word.size() > EntryNameMax) return false;
  std::size_t dots = 0;
  for (char c : word) {
    if (c == '.') {
      ++dots;
    } else if (c == 0 || std::strchr(NameCharacters, c) == nullptr) {
      return false;
    }
  }
  if (dots > 1 || line.compare(0, name.size(), name) != 0) return false;
  return line.size() == name.size() || line[name.size()] == ' ' || line[name.size()] == '.';
}

// A line as read, written in text mode and read again: a carriage return
// read as a character is dropped then, as is every such one of the board's
// lines once the program has rewritten the file (the text rule, not the
// update, loses it). A Ctrl-Z read as a character gets its carriage return
// back, so that it stays a character.
std::string read_again(const std::string& text) {
  std::string written;
  for (char c : text) {
    if (c == '\n' || c == '\x1A') written += '\r';
    written += c;
  }
  std::string out;
  for (const TextLine& line : lines_as_read(written)) out += line.text;
  return out;
}

// The lines of a description file that are not about the file name (nor
// its BAD name): not its entry lines, nor the continuation lines after them.
// The old file's lines are taken as the program writes them back after
// rewriting the file that many times (once for each time a run meets the
// graphic).
std::vector<std::string> other_lines(const std::string& bytes, const std::string& name,
                                     int rewrites) {
  std::vector<std::string> out;
  std::vector<TextLine> lines = lines_as_read(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_entry_of(lines[i].first_read, name) || is_entry_of(lines[i].first_read, BadName)) {
      while (i + 1 < lines.size() && is_continuation(lines[i + 1])) ++i;
      continue;
    }
    std::string text = lines[i].text;
    for (int n = 0; n < rewrites; ++n) text = read_again(text);
    if (!text.empty()) out.push_back(text);  // a lone carriage return, gone
  }
  return out;
}

std::string last_difference;

// Bytes outside printable ASCII as \xNN, for the finding's message.
std::string escaped(const std::string& text) {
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
bool keeps_other_lines(const std::string& old_bytes, const std::string& new_bytes,
                       const std::string& name, int rewrites) {
  const std::vector<std::string> was = other_lines(old_bytes, name, rewrites);
  const std::vector<TextLine> is = lines_as_read(new_bytes);
  std::size_t at = 0;
  // The graphic's own entry lines as they were: a rewrite may leave them
  // as they stand (a Ctrl-Z that ended the first read of one gone).
  std::vector<std::string> entries;
  const std::vector<TextLine> old_lines = lines_as_read(old_bytes);
  for (const TextLine& line : old_lines) {
    if (is_entry_of(line.first_read, name) || is_entry_of(line.first_read, BadName)) {
      entries.push_back(line.text);
    }
  }
  // A line the update wrote: it begins with the name (or the BAD name), or
  // with a blank. The old text it carries on may hold anything.
  auto about = [&](const TextLine& line) {
    const std::string& text = line.text;
    if (std::find(entries.begin(), entries.end(), text) != entries.end()) return true;
    for (const std::string& n : {name, std::string(BadName)}) {
      if (text.compare(0, n.size(), n) == 0 &&
          (text.size() == n.size() || text[n.size()] == ' ' || text[n.size()] == '.')) {
        return true;
      }
    }
    return !text.empty() && text[0] == ' ';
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

// The file passes its checker, with the options the run applied but for
// ALLOW_GIFLITE: a file is rewritten only when it passed, so "GIFLITE" in
// it afterwards can only come from the board's own template.
bool passes(const std::string& path, bool info_only, bool current) {
  Stream* stream = open_shared(path.c_str(), "rb", DenyWrite);
  if (stream == nullptr) broken("the graphic opens for the check", path);
  FileRecord record = {};
  std::string bytes;
  get(path, &bytes);
  record.original_size = std::int32_t(bytes.size());
  CheckOptions options = {};
  options.info_only = info_only;
  options.trim = true;
  options.allow_giflite = true;
  options.work_buffer = disk_buffer;
  options.jpeg_header = current ? AnyHeader : JfifHeader;
  options.bmp_modern = current;
  options.sauce = current;
  record.format = detect_format(stream, true, current, current);
  ResultCode result = check_by_format(stream, &record, options);
  stream_close(stream);
  return result == Passed;
}

void run_once(const RunInput& input, bool strip, bool info_first) {
  const unsigned options = input.options;
  const char* name = Names[(options >> RunNameShift) & 3];
  const unsigned disposition = options & RunDispositionMask;
  const bool info_only = (options & RunInfoOnly) != 0;
  const bool allow_giflite = (options & RunAllowGiflite) != 0;

  remove_tree(base + "/board");
  mkdir(board.c_str(), 0755);
  mkdir((board + "/UP").c_str(), 0755);
  std::string config = std::string("DISPOSITION ") +
                       (disposition == 1   ? "rename"
                        : disposition == 2 ? "delete"
                                           : "none") +
                       "\nTRIM_EOF Yes\nGIF_CMT_TPL GIF.TPL\nJPEG_CMT_TPL JPEG.TPL\n"
                       "GIF_INFO_FMT (@WID@x@HGT@x@SCOL@ @FILENAME@)\n"
                       "JPEG_INFO_FMT (@WID@x@HGT@ @NSIZE@)\nBMP_INFO_FMT (@WID@x@HGT@ @COL@)\n";
  config += strip ? "GIF_STRIP_CMT Yes\nJPEG_STRIP_CMT Yes\n" : "";
  // PNGs and WebPs are checked and rewritten in the first run and unknown in
  // the second;
  // with the strips, the settings for current files too: the metadata strip
  // rewrites what the header rule lets pass, a SAUCE tail is moved and read,
  // and its texts go into the description of unknown files too.
  config += strip ? "PNG_CHECK Yes\nPNG_STRIP_CMT Yes\nPNG_CMT_TPL JPEG.TPL\n"
                    "PNG_INFO_FMT (@WID@x@HGT@ @FORMAT@)\n"
                    "JPEG_HEADER Any\nJPEG_STRIP_META Yes\nBMP_MODERN Yes\nDECODE_CHECK Yes\n"
                    "SAUCE Yes\nSAUCE_INFO_FMT (@SAUCE_TITLE@ @SAUCE_AUTHOR@ @SAUCE_GROUP@ "
                    "@SAUCE_DATE@)\n"
                    "PNG_STRIP_META Yes\nGIF_STRIP_META Yes\n"
                    "WEBP_CHECK Yes\nWEBP_STRIP_META Yes\nWEBP_INFO_FMT (@WID@x@HGT@ @FORMAT@)\n"
                  : "";
  config += info_first ? "INFO_POS First\n" : "INFO_POS Last\n";
  config += allow_giflite ? "ALLOW_GIFLITE Yes\n" : "";
  config += (options & RunLogs) != 0 ? "LOG_FILE PIXVET.LOG\nCMT_LOG_FILE COMMENTS.LOG\n" : "";
  put(board + "/PIXVET.CFG", config);
  put(board + "/GIF.TPL", input.template_text);
  put(board + "/JPEG.TPL", input.template_text);
  put(board + "/LIST.TXT", board_list(input.list, name));
  put(board + "/UP/FILES.BBS", input.description);
  put(board + "/UP/" + name, input.graphic);

  std::vector<std::string> words = {"pixvet", "-CPIXVET.CFG", "-F@LIST.TXT", "-DUP\\FILES.BBS",
                                    "-Q"};
  if ((options & RunRetainDates) != 0) words.push_back("-R");
  if (info_only) words.push_back("-I");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (ftruncate(1, 0) != 0 || lseek(1, 0, SEEK_SET) != 0) broken("the console file empties");
  if (chdir(board.c_str()) != 0) broken("the board is current");
  run_program(int(words.size()), argv.data());
  if (chdir(outer) != 0) broken("the starting directory is current again");

  // The graphic: under its name old, cut or sound; else where its
  // disposition puts it, or deleted by it.
  const std::string own = board + "/UP/" + name;
  const std::string bad = board + "/UP/" + BadName;
  std::string now;
  const bool at_own = get(own, &now);
  std::string moved;
  const bool at_bad = std::strcmp(name, BadName) != 0 && get(bad, &moved);
  if (at_own && at_bad) broken("the graphic is there twice");
  if (!at_own && !at_bad && disposition != 2) broken("the graphic is lost");
  if (at_bad && disposition != 1) broken("the graphic is renamed though it is not to be");
  const std::string& bytes = at_own ? now : moved;
  const std::string& path = at_own ? own : bad;
  if ((at_own || at_bad) && bytes != input.graphic &&
      !(bytes.size() < input.graphic.size() &&
        input.graphic.compare(0, bytes.size(), bytes) == 0) &&
      !passes(path, info_only, strip)) {
    broken("the graphic is neither its old bytes, nor cut, nor sound", path);
  }

  // FILES.BBS: every line not about the graphic as it was.
  std::string description;
  if (!get(board + "/UP/FILES.BBS", &description)) broken("FILES.BBS is lost");
  const std::string upper_name = name;
  // Untouched, or rewritten by the program: the old lines not about the
  // graphic come in their order, and whatever stands between them is an
  // entry of the graphic or an indented line of one.
  bool kept = false;
  std::string first_difference;
  for (int rewrites = 0; rewrites <= MaxRewrites && !kept; ++rewrites) {
    kept = keeps_other_lines(input.description, description, upper_name, rewrites);
    if (rewrites == 0) first_difference = last_difference;
  }
  if (!kept) broken("FILES.BBS lost or changed a line not about the graphic", first_difference);
  for (const char* work : {"~PIXVET.CMT", "~PIXVET.DSC"}) {
    std::string left;
    if (get(board + "/UP/" + work, &left) || get(board + "/" + work, &left)) {
      broken("a work file is left", work);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MaxInput) return 0;
  set_up_once();
  const RunInput input = split_run_input(data, size);
  run_once(input, true, false);
  run_once(input, false, true);
  return 0;
}
