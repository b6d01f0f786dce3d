// (fuzz/run_fuzz.cpp)
// libFuzzer target: whole runs on the in-memory volume. One input
// (fuzz/run_input.h) gives a graphic, FILES.BBS (a short one can ask to be
// repeated up to 4 MiB), a comment template, configuration lines chosen
// from every keyword the reader knows, the switches and a list file; the
// program runs on the board stripping comments and replacing them with
// INFO_POS Last, or inserting with INFO_POS First, or both in turn, and
// every promise of fuzz/whole_run.h is held after each run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/run_input.h"
#include "fuzz/whole_run.h"
#include "fuzz_keywords.h"  // FuzzKeywords: every keyword of config/settings.cpp

namespace {

const std::size_t MaxInput = 1 << 17;
const char* const Names[] = {"PIC.GIF", "PIC.JPG", "PIC.BMP", "PIC"};
const std::size_t KeywordCount = sizeof FuzzKeywords / sizeof FuzzKeywords[0];
// More lines than the reader has keywords only repeat them, and every line
// is read by each run and by the promises' check.
const std::size_t MaxChosenLines = 48;
const char* const Words[] = {"Yes",  "No",   "Rename", "Delete", "None", "First",
                             "Last", "JFIF", "Exif",   "Any",    "All",  "Verbose",
                             "Y",    "N",    "",       "yes  ",  "A",    "NoWay"};
const char* const Files[] = {"RUN.LOG",  "COMMENTS.LOG", "RUN.JSN",   "-",           "GIF.TPL",
                             "JPEG.TPL", "PNG.TPL",      "UP\\X.LOG", "MISSING.TPL", "up/y.log"};
const char* const Variables[] = {"@WID@",      "@HGT@",         "@SCOL@",         "@COL@",
                                 "@FILENAME@", "@NSIZE@",       "@OSIZE@",        "@FORMAT@",
                                 "@DATE@",     "@SAUCE_TITLE@", "@SAUCE_AUTHOR@", "@"};

// The configuration lines coded in bytes: a keyword byte (any keyword of
// the reader, by its place), a kind byte (its low three bits the kind, the
// others the pick), then what the kind takes: a word,
// a number, a resolution, a file name, an information format of variables,
// or raw bytes of a length byte (a newline in them starts a line of its own).
std::string chosen_lines(const std::string& coded) {
  std::string out;
  std::size_t at = 0;
  auto next = [&]() -> unsigned { return at < coded.size() ? std::uint8_t(coded[at++]) : 0u; };
  for (std::size_t lines = 0; at < coded.size() && lines < MaxChosenLines; ++lines) {
    const unsigned keyword = next();
    const unsigned kind = next();
    std::string value;
    switch (kind & 7) {
      case 0:
        value = Words[(kind >> 3) % (sizeof Words / sizeof Words[0])];
        break;
      case 1: {
        const unsigned number = next() | next() << 8;
        value = (kind & 0x80) != 0 ? std::to_string(std::int16_t(number))
                                   : std::to_string(number * ((kind >> 3) + 1));
        break;
      }
      case 2: {
        const unsigned width = next();
        const unsigned height = next();
        const unsigned colours = next();
        value = std::to_string(width) + "x" + std::to_string(height) + "x" +
                std::to_string(1u << (colours % 25));
        break;
      }
      case 3:
        value = Files[(kind >> 3) % (sizeof Files / sizeof Files[0])];
        break;
      case 4: {
        value = "(";
        for (unsigned pick = next(), n = 0; n < 4; ++n, pick >>= 2) {
          value += Variables[(pick + n * (kind >> 3)) % (sizeof Variables / sizeof Variables[0])];
          value += n % 2 == 0 ? "x" : " ";
        }
        value += ")";
        break;
      }
      default: {
        const std::size_t length = next() % 96;
        value = coded.substr(at < coded.size() ? at : coded.size(), length);
        at += length;
        break;
      }
    }
    out += FuzzKeywords[keyword % KeywordCount];
    out += (kind & 0x40) != 0 ? "\t" : " ";
    out += value + "\n";
  }
  return out;
}

// The list as given, kept on the board: a line with a drive, "..", or a
// leading separator is dropped, a line with a separator goes under OTHER\
// (unless it names UP\ or OTHER\ already), any other name under UP\
// (comment lines stay as they are); the graphic's own line follows, and
// the copies' when the repeat byte asks.
std::string board_list(const std::string& given, const std::string& name, unsigned repeat) {
  std::string out;
  std::size_t at = 0;
  while (at < given.size()) {
    std::size_t end = given.find('\n', at);
    end = (end == std::string::npos) ? given.size() : end + 1;
    std::string line = given.substr(at, end - at);
    at = end;
    std::size_t first = line.find_first_not_of(" \t");
    if (line.find(':') != std::string::npos || line.find("..") != std::string::npos ||
        (first != std::string::npos && (line[first] == '\\' || line[first] == '/'))) {
      continue;
    }
    if (first != std::string::npos && line[first] != ';' && line[first] != '\r' &&
        line[first] != '\n') {
      std::string upper = line.substr(first, 6);
      for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
      const bool placed = upper.compare(0, 3, "UP\\") == 0 || upper.compare(0, 3, "UP/") == 0 ||
                          upper == "OTHER\\" || upper == "OTHER/";
      if (!placed)
        line = (line.find_first_of("/\\") != std::string::npos ? "OTHER\\" : "UP\\") + line;
    }
    out += line;
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  out += "UP\\" + name + "\r\n";
  if ((repeat & RunListOther) != 0) out += "OTHER\\" + name + "\r\n";
  if ((repeat & RunListSub) != 0) out += "other/sub/*.*\r\n";
  return out;
}

// The piece repeated as the repeat byte asks, into out.
void repeat_into(std::string* out, const std::string& piece, unsigned repeat) {
  out->clear();
  if (piece.empty()) return;
  std::size_t times = std::size_t(1) << (repeat & RunRepeatMask);
  if (times * piece.size() > LongDescriptionMax) times = LongDescriptionMax / piece.size();
  out->reserve(times * piece.size());
  for (std::size_t i = 0; i < times; ++i) out->append(piece);
}

// The board of an input, the same for both its runs but for the
// configuration; kept from input to input, so that a description file of
// several MiB finds its room made.
Board board;

void lay_out_files(const RunInput& input) {
  board.name = Names[(input.options >> RunNameShift) & 3];
  board.graphic = input.graphic;
  board.template_text = input.template_text;
  if ((input.more & RunLongDescription) != 0) {
    repeat_into(&board.description, input.description, input.repeat);
  } else {
    board.description = input.description;
  }
  board.list = board_list(input.list, board.name, input.repeat);
}

void run_once(const RunInput& input, bool strip, bool info_first) {
  const unsigned options = input.options;
  const unsigned more = input.more;
  const unsigned disposition = options & RunDispositionMask;
  const bool info_only = (options & RunInfoOnly) != 0;
  const bool templates = (more & RunNoTemplates) == 0;
  std::string& config = board.config;
  config = std::string("DISPOSITION ") +
           (disposition == 1   ? "rename"
            : disposition == 2 ? "delete"
                               : "none") +
           "\nTRIM_EOF Yes\nERROR_PAUSE 0\n"
           "GIF_INFO_FMT (@WID@x@HGT@x@SCOL@ @FILENAME@)\n"
           "JPEG_INFO_FMT (@WID@x@HGT@ @NSIZE@)\nBMP_INFO_FMT (@WID@x@HGT@ @COL@)\n";
  config += templates ? "GIF_CMT_TPL GIF.TPL\nJPEG_CMT_TPL JPEG.TPL\n" : "";
  config += strip ? "GIF_STRIP_CMT Yes\nJPEG_STRIP_CMT Yes\n" : "";
  // PNGs and WebPs are checked and rewritten in the stripping run and
  // unknown in the inserting one; with the strips, the settings for current
  // files too: the metadata strips rewrite what the header rule lets pass,
  // a SAUCE tail is moved and read, and the image data of a passed file is
  // decoded.
  config += strip ? "PNG_CHECK Yes\nPNG_STRIP_CMT Yes\nPNG_INFO_FMT (@WID@x@HGT@ @FORMAT@)\n"
                    "JPEG_HEADER Any\nJPEG_STRIP_META Yes\nBMP_MODERN Yes\nDECODE_CHECK Yes\n"
                    "SAUCE Yes\nSAUCE_INFO_FMT (@SAUCE_TITLE@ @SAUCE_AUTHOR@ @SAUCE_GROUP@ "
                    "@SAUCE_DATE@)\nPNG_STRIP_META Yes\nGIF_STRIP_META Yes\n"
                    "WEBP_CHECK Yes\nWEBP_STRIP_META Yes\nWEBP_INFO_FMT (@WID@x@HGT@ @FORMAT@)\n"
                  : "";
  config += strip && templates ? "PNG_CMT_TPL PNG.TPL\n" : "";
  config += info_first ? "INFO_POS First\n" : "INFO_POS Last\n";
  config += (options & RunAllowGiflite) != 0 ? "ALLOW_GIFLITE Yes\n" : "";
  config += (options & RunLogs) != 0 ? "LOG_FILE PIXVET.LOG\nCMT_LOG_FILE COMMENTS.LOG\n" : "";
  config += (more & RunJsonFile) != 0 ? "JSON_LOG RUN.JSN\n" : "";
  config += (more & RunJsonOutput) != 0 ? "JSON_LOG -\n" : "";
  config += chosen_lines(input.keywords);

  static const char* const Specs[] = {"-F@LIST.TXT", "-FUP\\*.*", "-FUP\\PIC*", "-F@list.txt"};
  std::vector<std::string> args = {"-CPIXVET.CFG", Specs[more & RunSpecMask]};
  board.described = (more & RunNoDescription) == 0;
  if (board.described) args.push_back("-DUP\\FILES.BBS");
  if ((more & RunLoud) == 0) args.push_back("-Q");
  if ((options & RunRetainDates) != 0) args.push_back("-R");
  if (info_only) args.push_back("-I");
  lay_out(board);
  run_on_board(args);
  check_promises(board, info_only);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MaxInput) return 0;
  const RunInput input = split_run_input(data, size);
  lay_out_files(input);
  if ((input.repeat & (RunInsertOnly | RunBoth)) != RunInsertOnly) run_once(input, true, false);
  if ((input.repeat & (RunInsertOnly | RunBoth)) != 0) run_once(input, false, true);
  return 0;
}
