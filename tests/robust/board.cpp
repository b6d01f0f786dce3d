// (tests/robust/board.cpp)
// The board's files, snapshots, the promise check and the program runner.
#include "tests/robust/board.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/target.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

// The GIF limits divide the board's graphics: those of 4x2 pass, and BAD.GIF with 2x2 is the one
// that fails.
const char* const Minimums = "GIF_MIN_RES 4x2x2\nJPEG_MIN_RES 8x8x0\nBMP_MIN_RES 0x0x0\n";
const char* const InfoFormats =
    "GIF_INFO_FMT (@WID@x@HGT@x@SCOL@)\nJPEG_INFO_FMT (@WID@x@HGT@ JPEG)\nBMP_INFO_FMT (BMP)\n";
// Offset 13 counts from 0: twelve columns of name and one space come first. Name, space and size
// together fill the first 21 characters of an entry, which with_name_and_size() replaces.
const std::size_t SizeStart = 13;  // the size field: columns 14 to 21
const std::size_t SizeColumns = 8;

// Changes ASCII letters only and does not depend on the locale, so bytes from 0x80 up in a console
// line stay as they are.
std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

// A text shorter than part compares as unequal, so short lines need no check of their own.
bool starts_with(const std::string& text, const std::string& part) {
  return text.compare(0, part.size(), part) == 0;
}

// The description file before a run. Between the entries of the graphics lie lines that no run may
// touch: the header and footer, entries of other files with their continuations, and a lower-case
// photo.jpg line, which does not count as an entry because names are matched with their case.
std::string description_file() {
  return "---- New uploads, checked nightly ----\r\n" +
         entry_line("JUNK.GIF", 1234, "01-02-96", "A graphic with junk") +
         continuation("after its end") +
         entry_line("OTHER.ZIP", 5555, "03-04-96", "Not a graphic at all") +
         continuation("more about it") + entry_line("CMT.GIF", 777, "05-06-96", "Says hello") +
         "photo.jpg  a lower-case line is nobody's entry\r\n" +
         entry_line("PHOTO.JPG", 40000, "07-08-96", "A photo") +
         entry_line("NOTE.JPG", 600, "09-10-96", "A photo with a note") +
         continuation("two lines of it") + continuation("three, in fact") +
         entry_line("BAD.GIF", 99, "11-12-96", "Too small to pass") +
         entry_line("README.TXT", 14, "01-01-97", "The rules") + "\r\n" + "---- end ----\r\n";
}

// ---------------------------------------------------------------- FILES.BBS

typedef DescriptionPart Segment;

// Each line keeps its "\n", so the lines joined together give the text back byte for byte. A last
// line without a line end is kept too, and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = (end == std::string::npos) ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

bool is_continuation(const std::string& line) {
  std::size_t at = line.find_first_not_of(' ');
  // At least one space must come before the bar: a line that starts with "|" is no continuation,
  // nor is a line of nothing but spaces.
  return at != 0 && at != std::string::npos && line[at] == '|';
}

std::vector<std::string> board_names() {
  std::vector<std::string> names;
  for (const Graphic& g : board_graphics()) names.push_back(g.name);
  return names;
}

std::vector<Segment> segments_of(const std::string& text) {
  return description_parts(text, board_names());
}

// Each graphic's entry in a description file; absent when it has none.
std::map<std::string, std::string> entries_of(const std::string& text) {
  std::map<std::string, std::string> entries;
  for (const Segment& s : segments_of(text)) {
    // Appending rather than assigning: if a graphic has two entries, both texts are joined, so a
    // doubled entry differs from a single one when compared.
    if (!s.graphic.empty()) entries[s.graphic] += s.text;
  }
  return entries;
}

// ---------------------------------------------------------------- console

// Where a graphic is in a snapshot: its path ("" when gone) and bytes.
struct Place {
  std::string path;
  std::string bytes;
  // Two places with an empty path are equal as well, so a graphic that is gone in both snapshots
  // counts as unchanged.
  bool operator==(const Place& other) const { return path == other.path && bytes == other.bytes; }
};

// Looks under the graphic's own name first and then under its .BAD name, and the first hit wins. A
// snapshot that holds both is therefore not noticed here; check_promise() tests for that itself.
Place place_of(const Snapshot& files, const Graphic& g) {
  for (const std::string& path : {upload_path(g.name), upload_path(bad_name(g.name))}) {
    auto it = files.find(path);
    if (it != files.end()) return {path, it->second};
  }
  return {"", ""};
}

// Without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string name_in(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// When one text is the beginning of the other, the offset is the length of the shorter one, and
// the sizes tell that something was cut off or added.
std::string first_difference_of(const std::string& want, const std::string& got) {
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  return "first difference at offset " + std::to_string(at) + " (sizes " +
         std::to_string(want.size()) + " and " + std::to_string(got.size()) + ")";
}

bool is_work_file(const std::string& path) {
  for (const char* work : WorkNames) {
    // The path's name is raised to upper case before the comparison, so WorkNames must hold its
    // names in upper case.
    if (upper(name_in(path)) == work) return true;
  }
  return false;
}

// The snapshots whose graphics and entries count as new.
std::vector<const Snapshot*> new_forms(const Reference& ref) {
  // The pointers lead into ref, which must outlive the returned list.
  std::vector<const Snapshot*> forms = {&ref.clean};
  for (const Snapshot& step : ref.steps) forms.push_back(&step);
  return forms;
}

}  // namespace

// ---------------------------------------------------------------- FILES.BBS

bool is_report_line(const std::string& line) {
  // The exact indent matters: the log's form, "   *** ERROR: ", is not matched, so these checks
  // are meant for console text.
  return starts_with(line, "   ERROR: ") || starts_with(line, "   WARNING: ");
}

// Name in 12 columns, a space and the size in 8 make 21, the part that with_name_and_size() can
// replace later. Then come two spaces, the date and two more spaces, so the text starts at offset
// 33.
std::string entry_line(const std::string& name, long size, const char* date, const char* text) {
  char line[256];
  std::snprintf(line, sizeof line, "%-12s %8ld  %8s  %s\r\n", name.c_str(), size, date, text);
  return line;
}

// 31 spaces, the bar and one space put the text at offset 33, under the text of entry_line().
std::string continuation(const char* text) { return std::string(31, ' ') + "| " + text + "\r\n"; }

std::vector<DescriptionPart> description_parts(const std::string& text,
                                               const std::vector<std::string>& graphics) {
  // The parts joined in order give the text back. A graphic's line takes its continuation lines
  // with it, while any other line is a part of its own with an empty graphic, including the
  // continuations below such a line.
  std::vector<DescriptionPart> out;
  std::vector<std::string> lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string graphic;
    for (const std::string& g : graphics) {
      for (const std::string& name : {g, bad_name(g)}) {
        // The space after the name keeps a longer name with the same beginning from matching. An
        // entry under the .BAD name is filed under the original graphic, so it can be paired with
        // its old entry after a rename.
        if (starts_with(lines[i], name + " ")) graphic = g;
      }
    }
    if (graphic.empty()) {
      out.push_back({"", lines[i]});
      continue;
    }
    DescriptionPart entry = {graphic, lines[i]};
    while (i + 1 < lines.size() && is_continuation(lines[i + 1])) entry.text += lines[++i];
    out.push_back(entry);
  }
  return out;
}

// Gives the entry as it would read for a file with this name and size; date, text and
// continuations stay. With "JUNK.GIF" and 1134 just the first 21 characters are new.
std::string with_name_and_size(const std::string& entry, const std::string& name, long size) {
  if (entry.size() < SizeStart + SizeColumns) return entry;
  char fields[64];
  std::snprintf(fields, sizeof fields, "%-12s %8ld", name.c_str(), size);
  // A name over 12 characters or a size over 8 digits makes the fields longer than their columns.
  // The entry is then returned unchanged, as its remaining columns would shift.
  if (std::strlen(fields) != SizeStart + SizeColumns) return entry;
  return fields + entry.substr(SizeStart + SizeColumns);
}

std::string upload_path(const std::string& name) { return std::string(UploadDir) + "/" + name; }

// ---------------------------------------------------------------- console

ConsoleParts::ConsoleParts(const std::string& console) : lines_(lines_of(console)) {
  // A part is the run of console lines that belongs to one file: from start up to, but not
  // including, the file's own report line. A report line inside it is taken to be about that file
  // even when it quotes no name.
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // A new "Checking" line starts the count afresh, so messages printed before it are not charged
    // to the first file after it.
    if (starts_with(lines_[i], "   Checking:  ")) start = i + 1;
    if (!starts_with(lines_[i], "      ")) continue;
    std::size_t colon = lines_[i].find(":  ");
    if (colon == std::string::npos) continue;
    // Skips the six spaces of indent. Detail lines are indented by nine, so their "name" starts
    // with a space and is refused below.
    std::string name = lines_[i].substr(6, colon - 6);
    // "      PIC.GIF:  GIF89a ...", not a total ("      Passed:         3").
    if (name.empty() || name.find(' ') != std::string::npos) continue;
    if (colon + 3 >= lines_[i].size() || lines_[i][colon + 3] == ' ') continue;
    // A list, because the same name may be reported more than once in a run.
    parts_[name].push_back({start, i});
    start = i + 1;
  }
}

// Just the first ERROR or WARNING counts. The graphic it quotes wins; failing that, the file in
// whose part it stands; failing that, the result is empty, even if later lines name something. The
// name of a part need not be one of the graphics.
std::string ConsoleParts::first_told(const std::vector<std::string>& graphics) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (!is_report_line(lines_[i])) continue;
    for (const std::string& g : graphics) {
      if (names(lines_[i], g)) return g;
    }
    for (const auto& [name, parts] : parts_) {
      for (const auto& [start, line] : parts) {
        if (start <= i && i < line) return name;
      }
    }
    return "";
  }
  return "";
}

// The name must end at a quote and begin at a quote or a path separator, so 'up/JUNK.GIF' and
// 'JUNK.BAD' match JUNK.GIF but 'XJUNK.GIF' does not. The line is raised to upper case, so graphic
// must be given in upper case.
bool ConsoleParts::names(const std::string& line, const std::string& graphic) {
  const std::string text = upper(line);
  for (const std::string& name : {graphic, bad_name(graphic)}) {
    for (const std::string& quoted : {"'" + name + "'", "/" + name + "'", "\\" + name + "'"}) {
      if (text.find(quoted) != std::string::npos) return true;
    }
  }
  return false;
}

// Told means either that a report line quotes the graphic, wherever it stands, or that one stands
// in the graphic's own part.
bool ConsoleParts::told(const std::string& graphic) const {
  for (const std::string& line : lines_) {
    if (is_report_line(line) && names(line, graphic)) return true;
  }
  return reported_in_part(graphic);
}

bool ConsoleParts::reached(const std::string& name) const { return parts_.count(name) != 0; }

// One value for each time the file was reported, in console order. A file that was not reached
// gives an empty list, which is not the same as a list of false.
std::vector<bool> ConsoleParts::told_in_parts(const std::string& name) const {
  std::vector<bool> told;
  auto parts = parts_.find(name);
  if (parts == parts_.end()) return told;
  for (const auto& [start, line] : parts->second) {
    bool any = false;
    for (std::size_t i = start; i < line; ++i) any = any || is_report_line(lines_[i]);
    told.push_back(any);
  }
  return told;
}

bool ConsoleParts::reported_in_part(const std::string& name) const {
  for (bool told : told_in_parts(name)) {
    if (told) return true;
  }
  return false;
}

bool ConsoleParts::reported_anywhere() const {
  for (const std::string& line : lines_) {
    if (is_report_line(line)) return true;
  }
  return false;
}

// Looser than names(): any part of a report line will do, without regard to case and without
// quotes. That suits work files and other names that are not graphics.
bool ConsoleParts::report_names(const std::string& what) const {
  for (const std::string& line : lines_) {
    if (is_report_line(line) && upper(line).find(upper(what)) != std::string::npos) return true;
  }
  return false;
}

// ---------------------------------------------------------------- snapshots

Snapshot take_snapshot(const std::string& root) {
  Snapshot files;
  // Errors are dropped on purpose: a root that cannot be opened gives an empty snapshot, and an
  // error on the way ends the walk with what was found so far. Directories are not recorded, so an
  // empty one leaves no trace.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_regular_file(ignored)) continue;
    std::string path = std::filesystem::relative(it->path(), root, ignored).string();
    files[path] = read_file(it->path().string());
  }
  return files;
}

// Adds and overwrites but removes nothing, so files already under root that the snapshot lacks
// stay there. Directories are made from the paths because a snapshot holds files alone.
void put_snapshot(const std::string& root, const Snapshot& files) {
  for (const auto& [path, bytes] : files) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) make_directory(root + "/" + path.substr(0, slash));
    write_file(root + "/" + path, bytes);
  }
}

// ---------------------------------------------------------------- the board

const std::vector<Graphic>& board_graphics() {
  // Built once on first use and kept to the end of the program, so callers may hold references and
  // pointers to the graphics.
  static const std::vector<Graphic> graphics = [] {
    const std::string big_app(40000, 'x');  // twice: past the 64 KiB stream buffer
    Bytes photo = jpeg_soi()
                      .append(jpeg_jfif(1, 2))
                      .append(jpeg_segment(0xE1, big_app))
                      .append(jpeg_segment(0xE1, big_app))
                      .append(jpeg_dqt(0))
                      .append(jpeg_sof(0xC0, 8, 8, 16, 1))
                      .append(jpeg_flat_tables())
                      .append(jpeg_sos(1, jpeg_flat_scan(2)))
                      .append(jpeg_eoi());
    Bytes note = jpeg_soi()
                     .append(jpeg_jfif(1, 2))
                     .append(jpeg_comment("A note from the caller\r\nwith two lines"))
                     .append(jpeg_dqt(0))
                     .append(jpeg_sof(0xC0, 8, 8, 8, 1))
                     .append(jpeg_flat_tables())
                     .append(jpeg_sos(1, jpeg_flat_scan(1)))
                     .append(jpeg_eoi());
    Bytes commented = gif_screen("89a", 4, 2, GlobalTableOf4)
                          .append(gif_color_table(4))
                          .append(gif_extension(0xFE, "Hello from the caller"))
                          .append(gif_image(0, 0, 4, 2))
                          .u8(0x3B);  // trailer
    return std::vector<Graphic>{
        {"JUNK.GIF", "junk after the trailer", sound_gif(4, 2).data + std::string(100, 'J')},
        {"CMT.GIF", "a comment and junk", commented.data + std::string(20, 'j')},
        {"PHOTO.JPG", "no comment, 40 000 bytes", photo.data},
        {"NOTE.JPG", "a comment", note.data},
        {"BAD.GIF", "below the minimum, with junk", sound_gif(2, 2).data + std::string(30, 'b')},
    };
  }();
  return graphics;
}

// Replaces what follows the last dot: JUNK.GIF becomes JUNK.BAD, and a name without a dot just
// gets the ending. Two graphics that differ only in their extension would share one .BAD name, and
// place_of() could not tell them apart.
std::string bad_name(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".BAD";
}

// The settings go last and must end each line with "\n", because step_variants() takes them apart
// line by line and appends to them.
std::string config_text(const BoardConfig& config) {
  return std::string(Minimums) + "DISPOSITION " + config.disposition + "\n" + config.settings;
}

Snapshot board_files(const BoardConfig& config) {
  Snapshot files;
  files["PIXVET.CFG"] = config_text(config);
  files["GIF.TPL"] = "Checked for the board: @WID@x@HGT@\n";
  files["JPEG.TPL"] = "@FILENAME@ passed, @WID@x@HGT@\n";
  // Both logs start with a line already in them, so check_promise() can see whether a run cut or
  // replaced a log instead of adding to it.
  files[LogPath] = "A line of an earlier run\r\n";
  files[CommentLogPath] = "An earlier comment\r\n";
  files["LIST.TXT"] = "; the board's uploads\r\nup/*.GIF\r\nup/*.JPG\r\nup/*.TXT\r\n";
  for (const Graphic& g : board_graphics()) files[upload_path(g.name)] = g.bytes;
  files[upload_path("README.TXT")] = "Upload rules\r\n";
  files[DescriptionPath] = description_file();
  return files;
}

void PrintTo(const BoardConfig& config, std::ostream* out) { *out << config.what; }

const std::vector<BoardConfig>& board_configs() {
  // The first text is the key: board_config() finds a configuration by it and paths_changed_by()
  // chooses its list by it. A new configuration needs a branch there, otherwise it gets the list
  // that stands last.
  static const std::vector<BoardConfig> configs = {
      {"JunkCut", "TRIM_EOF Yes\n", "none", false, false, false},
      {"CommentStrip", "GIF_STRIP_CMT Yes\nJPEG_STRIP_CMT Yes\n", "none", false, false, false},
      {"CommentReplace",
       "GIF_STRIP_CMT Yes\nJPEG_STRIP_CMT Yes\nGIF_CMT_TPL GIF.TPL\nJPEG_CMT_TPL JPEG.TPL\n",
       "none", false, false, false},
      {"CommentInsert", "GIF_CMT_TPL GIF.TPL\nJPEG_CMT_TPL JPEG.TPL\n", "none", false, false,
       false},
      {"DescriptionLast", InfoFormats, "none", true, false, false},
      {"DescriptionFirst", std::string(InfoFormats) + "INFO_POS First\n", "none", true, false,
       false},
      {"RenameToBad", InfoFormats, "rename", true, false, false},
      {"Delete", InfoFormats, "delete", true, false, false},
      {"Logs", "LOG_FILE PIXVET.LOG\nLOG_MODE verbose\nCMT_LOG_FILE COMMENTS.LOG\n", "rename",
       false, false, false},
      {"Everything",
       "LOG_FILE PIXVET.LOG\nCMT_LOG_FILE COMMENTS.LOG\nGIF_STRIP_CMT Yes\nJPEG_STRIP_CMT Yes\n"
       "GIF_CMT_TPL GIF.TPL\nJPEG_CMT_TPL JPEG.TPL\nINFO_POS First\n" +
           std::string(InfoFormats),
       "rename", true, true, true},
  };
  return configs;
}

const BoardConfig& board_config(const std::string& what) {
  for (const BoardConfig& config : board_configs()) {
    if (what == config.what) return config;
  }
  // An unknown name is a mistake in the test itself, and there is no configuration a reference
  // could be returned to, so the program stops.
  std::abort();
}

std::vector<std::string> paths_changed_by(const BoardConfig& config) {
  const std::string what = config.what;
  // These are the three GIFs that board_graphics() gives extra bytes after their end. The names
  // are chosen by the configuration's text, so renaming one there means renaming it here.
  if (what == "JunkCut") return {"up/JUNK.GIF", "up/CMT.GIF", "up/BAD.GIF"};
  if (what == "CommentStrip") return {"up/CMT.GIF", "up/NOTE.JPG"};
  if (what == "CommentReplace") return {"up/CMT.GIF", "up/NOTE.JPG", "up/PHOTO.JPG"};
  if (what == "CommentInsert") return {"up/JUNK.GIF", "up/PHOTO.JPG", "up/NOTE.JPG"};
  if (what == "DescriptionLast" || what == "DescriptionFirst") return {DescriptionPath};
  if (what == "RenameToBad" || what == "Delete") return {DescriptionPath, "up/BAD.GIF"};
  if (what == "Logs") return {LogPath, CommentLogPath, "up/BAD.GIF"};
  return {LogPath, CommentLogPath, DescriptionPath, "up/CMT.GIF", "up/PHOTO.JPG", "up/BAD.GIF"};
}

std::vector<BoardConfig> step_variants(const BoardConfig& config) {
  // Each combination of: no disposition, no comment rewriting, no junk cut.
  std::vector<BoardConfig> variants;
  // The bits of left_out say what is switched off: 1 the disposition, 2 the comment settings, 4
  // the junk cut. So 5 keeps the comment settings but neither disposes nor cuts. 0 is skipped, as
  // it would leave nothing out.
  for (int left_out = 1; left_out < 8; ++left_out) {
    BoardConfig variant = config;
    if ((left_out & 1) != 0) variant.disposition = "none";
    variant.settings.clear();
    for (const std::string& line : lines_of(config.settings)) {
      // The configuration's own TRIM_EOF line is dropped in each variant, because one with the
      // wanted value is added after the loop and there must not be two.
      bool drop = starts_with(line, "TRIM_EOF");
      if ((left_out & 2) != 0) {
        for (const char* keyword :
             {"GIF_STRIP_CMT", "JPEG_STRIP_CMT", "GIF_CMT_TPL", "JPEG_CMT_TPL"}) {
          drop = drop || starts_with(line, keyword);
        }
      }
      if (!drop) variant.settings += line;
    }
    variant.settings += (left_out & 4) != 0 ? "TRIM_EOF No\n" : "TRIM_EOF Yes\n";
    variants.push_back(variant);
  }
  return variants;
}

std::vector<std::string> board_args(const BoardConfig& config) {
  // The paths are relative, so the program has to be started with the board's root as its working
  // directory.
  std::vector<std::string> args = {"-CPIXVET.CFG", config.list ? "-F@LIST.TXT" : "-Fup/*.*"};
  if (config.describe) args.push_back(std::string("-D") + DescriptionPath);
  if (config.retain) args.push_back("-R");
  args.push_back("-Q");
  return args;
}

// ---------------------------------------------------------------- the promise

Verdict check_promise(const Reference& ref, const Snapshot& after, const std::string& console,
                      bool reports, int code, int clean_code, const std::string& clean_console) {
  // Compares the board after a disturbed run with the board before it, the clean run and the steps
  // between. Each broken rule adds a sentence to v.broken and the check goes on, so one verdict
  // names them all. When reports is false, the files alone are judged and nothing is asked of the
  // console or the exit code.
  Verdict v;
  ConsoleParts parts(console);
  ConsoleParts clean_parts(clean_console);
  const std::vector<const Snapshot*> forms = new_forms(ref);

  for (const Graphic& g : board_graphics()) {
    const std::string name = g.name;
    const std::string own = upload_path(name);
    const std::string bad = upload_path(bad_name(name));
    // at() throws when the graphic is missing, so ref.before must be a complete board.
    const std::string old_bytes = ref.before.at(own);
    const Place clean = place_of(ref.clean, g);
    const bool at_name = after.count(own) != 0;
    const bool at_bad = after.count(bad) != 0;
    if (at_name && at_bad) v.broken.push_back(name + ": both under its name and as " + bad);
    const Place now = place_of(after, g);

    // The graphic may be where it was or where one of the new forms has it. An empty path is
    // allowed in the same way, but only if one of those forms has it gone.
    bool place_allowed = now.path == own;
    for (const Snapshot* form : forms) {
      if (place_of(*form, g).path == now.path) place_allowed = true;
    }
    if (!place_allowed) {
      v.broken.push_back(name + (now.path.empty() ? ": missing, though no clean run removes it"
                                                  : ": moved to " + now.path +
                                                        ", though no clean run puts it there"));
    }
    Form form = Form::Missing;
    if (!now.path.empty()) {
      bool is_old = now.bytes == old_bytes;
      bool is_new = false;
      for (const Snapshot* f : forms) {
        Place p = place_of(*f, g);
        if (!p.path.empty() && p.bytes == now.bytes) is_new = true;
      }
      const bool is_clean = !clean.path.empty() && now.bytes == clean.bytes;
      // The order decides: Both comes first, for a graphic whose bytes the run does not alter,
      // such as PHOTO.JPG under JunkCut. The clean run's bytes count as New before they are looked
      // at as a Step. Missing here means bytes that match nothing, reported just below.
      form = is_old && is_new ? Form::Both
             : is_old         ? Form::Old
             : is_clean       ? Form::New
             : is_new         ? Form::Step
                              : Form::Missing;
      if (!is_old && !is_new) {
        // Without a clean copy, because the clean run deleted the file, the old bytes serve for
        // the comparison.
        v.broken.push_back(
            name + ": neither its old nor its new bytes, " +
            first_difference_of(clean.path.empty() ? old_bytes : clean.bytes, now.bytes));
      }
    }
    // check_rerun() needs both maps to know from which state the second run started, so they are
    // filled for each graphic, broken or not.
    v.graphic_forms[name] = form;
    v.graphic_paths[name] = now.path;

    // A difference must be told. If the console does not tell of this graphic, that is accepted
    // only when it was not reached and there is some report elsewhere, as when the run stopped
    // early. A graphic that was reached without a word, or a run with no report at all, breaks the
    // promise.
    if (reports && !(now == clean)) {
      if (!parts.told(name) && (parts.reached(name) || !parts.reported_anywhere())) {
        v.broken.push_back(name + ": not as the clean run leaves it (" +
                           (now.path.empty() ? "gone" : now.path) +
                           "), and no ERROR or WARNING names it or comes before its report line");
      }
    }
  }

  // FILES.BBS: whole, each line not about the graphics kept, each entry old or new.
  auto description = after.find(DescriptionPath);
  if (description == after.end()) {
    v.broken.push_back(std::string(DescriptionPath) + ": missing");
  } else {
    std::vector<Segment> was = segments_of(ref.before.at(DescriptionPath));
    std::vector<Segment> is = segments_of(description->second);
    std::map<std::string, std::string> clean_entries = entries_of(ref.clean.at(DescriptionPath));
    // at walks through the new parts while the loop walks through the old ones, and it moves on
    // only when a part was matched.
    std::size_t at = 0;
    std::size_t lost = 0;
    std::string first_lost;
    for (const Segment& old_segment : was) {
      if (old_segment.graphic.empty()) {
        if (at < is.size() && is[at].graphic.empty() && is[at].text == old_segment.text) {
          ++at;
        } else if (lost++ == 0) {
          first_lost = old_segment.text;
        }
        continue;
      }
      const std::string& name = old_segment.graphic;
      // Found for each entry, since segments_of() takes its names from the same list of graphics.
      const Graphic* graphic = nullptr;
      for (const Graphic& g : board_graphics()) {
        if (name == g.name) graphic = &g;
      }
      const Place now = place_of(after, *graphic);
      Form form = Form::Missing;
      if (at < is.size() && is[at].graphic == name) {
        const std::string& entry = is[at].text;
        ++at;
        bool is_old = entry == old_segment.text;
        bool is_new = false;
        for (const Snapshot* f : forms) {
          std::map<std::string, std::string> entries = entries_of(f->at(DescriptionPath));
          auto e = entries.find(name);
          // For a file that is gone there is no name or size to put into an entry, so a new entry
          // cannot match; an entry left behind must then be the old one.
          if (e == entries.end() || now.path.empty()) continue;
          // The new form's entry is first given the name and size the file has now. The entry must
          // describe the file on disk, even if that is a step on the way and not the clean run's
          // result.
          if (with_name_and_size(e->second, name_in(now.path), long(now.bytes.size())) == entry) {
            is_new = true;
          }
        }
        // An entry that is neither is filed as New, but the sentence below has already marked the
        // verdict as broken.
        form = is_old && is_new ? Form::Both : is_old ? Form::Old : Form::New;
        if (!is_old && !is_new) {
          v.broken.push_back(name + ": its entry is neither old nor new (nor names the file " +
                             (now.path.empty() ? "now gone" : "as it is on disk") + "):\n" + entry);
        }
      } else {
        // Dropped: only for a file deleted, as the clean run deletes it.
        form = Form::New;
        if (!now.path.empty()) {
          v.broken.push_back(name + ": its entry is gone while the file is still " + now.path);
        } else if (clean_entries.count(name) != 0) {
          v.broken.push_back(name + ": its entry is gone though the clean run keeps it");
        }
      }
      v.entry_forms[name] = form;
      // Indexing with [] gives an empty text for an entry that the clean run dropped, so an old
      // entry that should have gone counts as not rewritten too. The rule for telling is the same
      // as for the graphics above.
      if (reports && form == Form::Old && clean_entries[name] != old_segment.text &&
          !parts.told(name) && (parts.reached(name) || !parts.reported_anywhere())) {
        v.broken.push_back(name +
                           ": its entry was not rewritten, and no ERROR or WARNING names it "
                           "or comes before its report line");
      }
    }
    if (lost != 0) {
      v.broken.push_back(std::string(DescriptionPath) + ": " + std::to_string(lost) +
                         " lines lost or changed, the first: " + first_lost);
    }
    // Parts left over were added, moved or changed. A changed line is therefore reported twice: as
    // lost above and as new here.
    if (at < is.size()) {
      v.broken.push_back(std::string(DescriptionPath) + ": " + std::to_string(is.size() - at) +
                         " lines that were not there, the first: " + is[at].text);
    }
  }

  // One failure while a file is handled touches that file only: the run
  // goes on with the next one as a clean run does.
  const std::string hit = reports ? parts.first_told(board_names()) : "";
  if (!hit.empty()) {
    std::map<std::string, std::string> clean_entries = entries_of(ref.clean.at(DescriptionPath));
    std::map<std::string, std::string> entries;
    if (description != after.end()) entries = entries_of(description->second);
    for (const Graphic& g : board_graphics()) {
      // The graphic the report is about may differ, and so may one that the clean run has no
      // report line for.
      if (g.name == hit || !clean_parts.reached(g.name)) continue;
      const Place now = place_of(after, g);
      bool same = now == place_of(ref.clean, g);
      auto clean_entry = clean_entries.find(g.name);
      auto entry = entries.find(g.name);
      // The first half is true when just one of the two has an entry. If it is false, both have
      // one or neither has, so clean_entry is valid where the second half reads it.
      if ((clean_entry == clean_entries.end()) != (entry == entries.end()) ||
          (entry != entries.end() && entry->second != clean_entry->second)) {
        same = false;
      }
      if (!same) {
        v.broken.push_back(
            std::string(g.name) +
            ": not as the clean run leaves it, though the run's first report is about " + hit);
      }
    }
  }

  // The logs keep what they held; what they lost or gained is told.
  for (const char* log : {LogPath, CommentLogPath}) {
    auto was = ref.before.find(log);
    auto is = after.find(log);
    if (is == after.end()) {
      if (was != ref.before.end()) v.broken.push_back(std::string(log) + ": missing");
      continue;
    }
    // Only the beginning is compared: a log may grow, but what it held must still stand at its
    // start. With the check below, any difference from the clean run's log needs a report
    // somewhere, though not one that names the log.
    if (was != ref.before.end() && !starts_with(is->second, was->second)) {
      v.broken.push_back(std::string(log) + ": lost what it held before the run");
    }
    auto clean = ref.clean.find(log);
    if (reports && (clean == ref.clean.end() || clean->second != is->second) &&
        !parts.reported_anywhere()) {
      v.broken.push_back(std::string(log) + ": not as the clean run leaves it, and no report");
    }
  }

  // Nothing else changes, nothing appears, no work file stays untold.
  for (const auto& [path, bytes] : after) {
    if (is_work_file(path)) {
      // Noted even when a report names the file, so that a caller can tell that a work file was
      // left. A work file is not a broken promise by itself; leaving it untold is, when reports
      // are asked for.
      v.has_work_file = true;
      if (reports && !parts.report_names(name_in(path))) {
        v.broken.push_back(path + ": left behind, and no ERROR or WARNING names it");
      }
      continue;
    }
    // A path is known if it was there before or if any new form has it, which covers the .BAD
    // names.
    bool known = ref.before.count(path) != 0;
    for (const Snapshot* f : forms) known = known || f->count(path) != 0;
    if (!known) v.broken.push_back(path + ": a file that no run makes");
  }
  for (const auto& [path, bytes] : ref.before) {
    bool checked = path == DescriptionPath || path == LogPath || path == CommentLogPath;
    for (const Graphic& g : board_graphics()) checked = checked || path == upload_path(g.name);
    // Graphics, descriptions and logs were judged above. What is left, such as the configuration,
    // the templates, LIST.TXT and README.TXT, must be the same byte for byte.
    if (checked) continue;
    auto is = after.find(path);
    if (is == after.end()) {
      v.broken.push_back(path + ": missing");
    } else if (is->second != bytes) {
      v.broken.push_back(path + ": changed");
    }
  }
  if (reports && code != clean_code && !parts.reported_anywhere()) {
    v.broken.push_back("exit code " + std::to_string(code) + " instead of " +
                       std::to_string(clean_code) + ", and no report");
  }
  return v;
}

bool told_about(const std::string& console, const std::string& what) {
  return ConsoleParts(console).report_names(what);
}

// after is the board when a second run has followed the disturbed one. ref.clean shows one clean
// run on the original board and twice shows two, and the verdict on the disturbed board decides
// which of them each graphic must match.
std::vector<std::string> check_rerun(const Reference& ref, const Snapshot& twice,
                                     const Verdict& interrupted, const Snapshot& after) {
  std::vector<std::string> broken;
  std::map<std::string, std::string> once_entries = entries_of(ref.clean.at(DescriptionPath));
  std::map<std::string, std::string> twice_entries = entries_of(twice.at(DescriptionPath));
  std::map<std::string, std::string> old_entries = entries_of(ref.before.at(DescriptionPath));
  std::map<std::string, std::string> entries;
  if (after.count(DescriptionPath) != 0) entries = entries_of(after.at(DescriptionPath));
  for (const Graphic& g : board_graphics()) {
    const std::string name = g.name;
    const Place once = place_of(ref.clean, g);
    const Place second = place_of(twice, g);
    const Place now = place_of(after, g);
    // at() throws for an unknown graphic, so the verdict must come from check_promise(), which
    // files a form and a path for each one.
    const Form form = interrupted.graphic_forms.at(name);
    const std::string was_at = interrupted.graphic_paths.at(name);
    // Still old: done as a clean run does it. Already new where the clean
    // run puts it: done once more. At a step on the way (cut but not yet
    // commented, new but not yet renamed): either.
    bool fine = false;
    if (form == Form::Old) {
      fine = now == once;
    } else if (form == Form::Missing) {
      fine = now.path.empty();
    } else if (form == Form::New && was_at == once.path) {
      fine = now == second;
    } else {
      // Form::Both lands here too: nothing in its bytes tells whether the first run had dealt with
      // it.
      fine = now == once || now == second;
    }
    if (!fine) {
      broken.push_back(name + ": after the second run " +
                       (now.path.empty() ? std::string("gone") : now.path) +
                       ", not as a clean run leaves the board it found");
    }

    // Its entry likewise. One whose file was already renamed or deleted
    // names a file the second run no longer finds, and stays as it was.
    auto entry_form = interrupted.entry_forms.find(name);
    // There is no form for an entry when the description file was missing after the first run, and
    // then nothing is asked of it.
    if (entry_form == interrupted.entry_forms.end()) continue;
    std::vector<std::string> allowed;
    // Adds the text one clean result allows: empty if the entry was dropped there, the old text if
    // it was left alone, and otherwise the entry with the name and size the file has now. If the
    // entry was rewritten but the file is gone, nothing is added.
    auto add = [&](const std::map<std::string, std::string>& from) {
      auto e = from.find(name);
      if (e == from.end()) {
        allowed.push_back("");
      } else if (e->second == old_entries[name]) {
        allowed.push_back(e->second);  // never rewritten
      } else if (!now.path.empty()) {
        allowed.push_back(with_name_and_size(e->second, name_in(now.path), long(now.bytes.size())));
      }
    };
    const bool was_old = entry_form->second == Form::Old || entry_form->second == Form::Both;
    const bool was_new = entry_form->second == Form::New || entry_form->second == Form::Both;
    if (was_old) add(once_entries);
    if (was_new) add(twice_entries);
    if (was_old && was_at != upload_path(name)) allowed.push_back(old_entries[name]);
    // A missing entry becomes an empty text, which matches the empty text that add() allows for a
    // dropped one.
    const std::string is = entries.count(name) != 0 ? entries[name] : "";
    bool entry_fine = false;
    for (const std::string& a : allowed) entry_fine = entry_fine || a == is;
    if (!entry_fine) {
      broken.push_back(name +
                       ": after the second run its entry is not as a clean run leaves "
                       "the board it found:\n" +
                       is);
    }
  }
  return broken;
}

// ---------------------------------------------------------------- sweeps

bool full_sweep() {
  const char* value = std::getenv("PIXVET_FULL_SWEEP");
  // Only the exact value "1" turns the full sweep on; "yes", an empty value or no variable at all
  // leave it off.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

bool slow_or_shared() {
#if defined(__SANITIZE_ADDRESS__)
  // One compiler family defines the macro and another answers through __has_feature. The inner
  // test is nested because a preprocessor that does not know __has_feature could not read it in
  // the same condition.
  const bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  const bool sanitized = true;
#else
  const bool sanitized = false;
#endif
#else
  const bool sanitized = false;
#endif
  // CI merely has to be set; its value does not matter.
  return sanitized || std::getenv("CI") != nullptr;
}

// Returns rising numbers from 1 to count: all of them when the budget covers them or a full sweep
// is asked for, otherwise about budget of them. A count of 0 gives none.
std::vector<long> sweep_points(long count, long budget) {
  std::vector<long> points;
  // A quarter of the budget, but at least 1: 40 becomes 10 and 3 becomes 1, since 3 / 4 is 0. This
  // also keeps the division below from dividing by zero.
  if (!full_sweep() && slow_or_shared()) budget = budget / 4 > 0 ? budget / 4 : 1;
  if (full_sweep() || budget >= count) {
    for (long n = 1; n <= count; ++n) points.push_back(n);
    return points;
  }
  // Evenly spread; pixvet takes the points halfway between pixvet2's.
  const double step = double(count) / double(budget);
  // With count 100 and budget 10 the step is 10. A start of 0 gives 1, 11, up to 91, and a start
  // of 5 gives 6, 16, up to 96, so the two builds together cover twice as many points.
  const double start = IntBits == 16 ? step / 2 : 0;
  for (long i = 0; i < budget; ++i) {
    long n = 1 + long(start + double(i) * step);
    if (n <= count && (points.empty() || points.back() != n)) points.push_back(n);
  }
  return points;
}

// ---------------------------------------------------------------- processes

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& directory, const std::vector<std::string>& env,
                    const std::string& console_path, const int* gate) {
  pid_t child = fork();
  if (child == 0) {
    if (gate != nullptr) {
      // The child must close its own copy of the write end, or the read below would not see the
      // end of the pipe. It waits there until the last write end is closed, and bytes sent
      // meanwhile are thrown away.
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }
      close(gate[0]);
    }
    // The codes 250, 251 and 252 tell which step failed before the program ran: changing
    // directory, opening the console file or execv(). _exit() leaves the stdio buffers copied from
    // the parent unwritten, so their text does not come out twice.
    if (chdir(directory.c_str()) != 0) _exit(250);
    // Opened after chdir(), so a relative console_path would be looked up in the board's
    // directory, as would a relative program path.
    int out = open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) _exit(251);
    dup2(out, 1);
    close(out);
    // putenv() keeps the pointer and does not copy, so the strings must live until execv(). They
    // do, as env belongs to the caller's frame, which the child has a copy of.
    for (const std::string& pair : env) putenv(const_cast<char*>(pair.c_str()));
    // execv() wants writable char pointers, so the arguments are copied first. words must not grow
    // once argv points into its strings.
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv() failed, because it does not return otherwise.
    _exit(252);
  }
  return child;
}

// Waits for the child to end before it reads the console file, so the text is complete. A normal
// exit gives its code and signal 0; a child ended by a signal gives code -1 and the signal's
// number.
ProcessResult wait_program(pid_t child, const std::string& console_path) {
  int status = 0;
  waitpid(child, &status, 0);
  ProcessResult result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  for (char c : read_file(console_path)) {
    // Carriage returns are dropped, so the console checks can work with lines that end in "\n"
    // alone.
    if (c != '\r') result.console += c;
  }
  return result;
}

ProcessResult run_program_in(const std::string& program, const std::vector<std::string>& args,
                             const std::string& directory, const std::vector<std::string>& env) {
  // The console file has a directory of its own, so it does not turn up in a snapshot of the
  // directory the program runs in. The directory lasts until wait_program() has read the file.
  TempDir out;
  const std::string console_path = out.file("console");
  return wait_program(start_program(program, args, directory, env, console_path), console_path);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}
