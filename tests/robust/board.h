// (tests/robust/board.h)
// A small board for whole runs under faults, kills and several nodes: its
// files, snapshots of its folders, and the check that nothing of it was
// lost or mixed, with the runs of the real programs that these tests need.
#ifndef PIXVET_TESTS_ROBUST_BOARD_H_
#define PIXVET_TESTS_ROBUST_BOARD_H_

#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Every regular file under a folder, by its path relative to it ("up/A.GIF").
typedef std::map<std::string, std::string> Snapshot;
Snapshot take_snapshot(const std::string& root);
void put_snapshot(const std::string& root, const Snapshot& files);

// ---------------------------------------------------------------- the board

// The upload area: each graphic, what it is there for, and its bytes.
struct Graphic {
  const char* name;  // as on disk and in FILES.BBS, upper case
  const char* what;
  std::string bytes;
};
const std::vector<Graphic>& board_graphics();
// A graphic's name with the extension BAD: "BAD.GIF" gives "BAD.BAD".
std::string bad_name(const std::string& name);

const char* const UploadDir = "up";
const char* const DescriptionPath = "up/FILES.BBS";
const char* const LogPath = "PIXVET.LOG";
const char* const CommentLogPath = "COMMENTS.LOG";
const char* const WorkNames[] = {"~PIXVET.CMT", "~PIXVET.DSC"};

// One way to run the program on the board.
struct BoardConfig {
  const char* what;
  std::string settings;  // configuration lines besides the minimums and DISPOSITION
  const char* disposition;
  bool describe;  // -Dup/FILES.BBS
  bool retain;    // -R
  bool list;      // -F@LIST.TXT instead of -Fup/*.*
};

// gtest prints a parameter by its name.
void PrintTo(const BoardConfig& config, std::ostream* out);

// The ways the sweeps run the program: junk cut, comment strip, replace
// and insert, the description update with INFO_POS off and on, the rename
// to BAD, the delete, the logs, and all of it at once under -R from a list.
const std::vector<BoardConfig>& board_configs();
const BoardConfig& board_config(const std::string& what);
// What a clean run of config must change, so that a sweep is never idle.
std::vector<std::string> paths_changed_by(const BoardConfig& config);

// The configuration file of config: the minimums (GIF 4x2, JPEG 8x8),
// DISPOSITION and its settings.
std::string config_text(const BoardConfig& config);

// The board's files, the configuration of config included: the upload
// area, FILES.BBS with entries for every graphic and lines about other
// things, logs that already hold lines, the templates and a list file.
Snapshot board_files(const BoardConfig& config);
// config as it would run had some steps not been done: each combination
// of DISPOSITION none, no comment rewriting and TRIM_EOF No. Their clean
// runs give the other whole outcomes of a Reference.
std::vector<BoardConfig> step_variants(const BoardConfig& config);
// The switches of a run in the board's root folder (-Q included).
std::vector<std::string> board_args(const BoardConfig& config);

// ---------------------------------------------------------------- FILES.BBS

// An entry line as the board writes it ("%-12s %8ld  %8s  %s" and CR LF),
// and a continuation line (the bar in column 32).
std::string entry_line(const std::string& name, long size, const char* date, const char* text);
std::string continuation(const char* text);

// A description file cut into the entries of graphics (found by their
// names or BAD names) and the other lines, in order.
struct DescriptionPart {
  std::string graphic;  // the graphic whose entry this is; "" for any other line
  std::string text;     // the entry's lines, or the one other line
};
std::vector<DescriptionPart> description_parts(const std::string& text,
                                               const std::vector<std::string>& graphics);

// The entry with its name and size fields as they name the file at name
// with size bytes.
std::string with_name_and_size(const std::string& entry, const std::string& name, long size);

// "up/" + name
std::string upload_path(const std::string& name);

// ---------------------------------------------------------------- the promise

// Where a graphic is after a run, and in which form.
// Both: the old and the new bytes are the same. Step: the bytes of another
// whole outcome (a step of the pipeline done, a later one not).
enum class Form { Missing, Old, New, Step, Both };

// What the board looked like before and after a clean run, and the other
// whole outcomes a run may stop at: each step of the pipeline is one atomic
// change, so a fault may leave a file at the end of an earlier step (the
// junk cut, but not the comment rewrite; a failed file kept, not renamed).
struct Reference {
  Snapshot before;
  Snapshot clean;
  std::vector<Snapshot> steps;
};

struct Verdict {
  std::vector<std::string> broken;                   // one line per broken promise; empty when kept
  std::map<std::string, Form> graphic_forms;         // by graphic name
  std::map<std::string, std::string> graphic_paths;  // where each is; "" when gone
  std::map<std::string, Form> entry_forms;           // the FILES.BBS entry, by graphic name
  bool has_work_file = false;
};

// Checks the board after a run against before (old) and clean (new):
// every graphic under its own name old or new, or where the clean run put
// it, whole and never twice; FILES.BBS present, every line not about the
// graphics as it was, each entry old or new (naming the file as it is on
// disk, with its size); the logs keep what they held; nothing else appears.
// With reports, console must be the run's console: a work file left, a
// graphic or entry not as the clean run left it, a changed log or exit
// code must each be told by an ERROR or WARNING (for a graphic, in its own
// part of the console, before its report line), and a file the clean run
// reached but this run did not must be untouched.
Verdict check_promise(const Reference& ref, const Snapshot& after, const std::string& console,
                      bool reports, int code = 0, int clean_code = 0,
                      const std::string& clean_console = "");

// An ERROR or WARNING line of console names what (case ignored).
bool told_about(const std::string& console, const std::string& what);

// "   ERROR: ..." or "   WARNING: ...", as the program reports.
bool is_report_line(const std::string& line);

// A run's console cut into each file's part: what it printed after the
// previous file's report line (or its specification's "Checking:" line)
// up to its own report line ("      PIC.GIF:  GIF89a ...").
class ConsoleParts {
 public:
  explicit ConsoleParts(const std::string& console);
  const std::vector<std::string>& lines() const { return lines_; }
  bool reached(const std::string& name) const;  // the file has a report line
  // For each report line of the file (a run may meet it more than once),
  // whether an ERROR or WARNING stands in its part.
  std::vector<bool> told_in_parts(const std::string& name) const;
  bool reported_in_part(const std::string& name) const;  // in any of its parts
  bool reported_anywhere() const;
  bool report_names(const std::string& what) const;  // an ERROR or WARNING holds what
  // An ERROR or WARNING names the graphic, or stands in its part.
  bool told(const std::string& graphic) const;
  // The graphic the first ERROR or WARNING names, else the file in whose
  // part it stands; "" when it stands outside every part, or there is none.
  std::string first_told(const std::vector<std::string>& graphics) const;
  // The line names the graphic, by its name or its BAD name, as a path ends.
  static bool names(const std::string& line, const std::string& graphic);

 private:
  std::vector<std::string> lines_;
  // By file name: each part's first line and the report line that ends it.
  std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> parts_;
};

// For a second run on the board left by an interrupted one: each graphic
// and entry that was still old must now be as the clean run left it, each
// that was new as a second clean run (on the clean board) leaves it.
std::vector<std::string> check_rerun(const Reference& ref, const Snapshot& twice,
                                     const Verdict& interrupted, const Snapshot& after);

// ---------------------------------------------------------------- sweeps

// PIXVET_FULL_SWEEP=1 in the environment.
bool full_sweep();
// Built with AddressSanitizer, or run by CI (CI set): sweeps take fewer points.
bool slow_or_shared();
// The points 1..count to sweep: all of them in a full sweep, else about
// budget of them evenly spread (a quarter of it when slow_or_shared), the
// two builds taking different ones.
std::vector<long> sweep_points(long count, long budget);

// ---------------------------------------------------------------- processes

struct ProcessResult {
  int code;             // the exit code, or -1 when a signal ended it
  int signal;           // the signal that ended it, or 0
  std::string console;  // CR LF turned into LF
};

// Starts program with args in directory, its standard output into
// console_path and the NAME=VALUE pairs of env added to its environment.
// With a gate (the two ends of a pipe), the program starts only once every
// writing end is closed, so that several start at one moment.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& directory, const std::vector<std::string>& env,
                    const std::string& console_path, const int* gate = nullptr);
ProcessResult wait_program(pid_t child, const std::string& console_path);
ProcessResult run_program_in(const std::string& program, const std::vector<std::string>& args,
                             const std::string& directory,
                             const std::vector<std::string>& env = {});

// Lines of text joined for a failure message.
std::string joined(const std::vector<std::string>& lines);

#endif  // PIXVET_TESTS_ROBUST_BOARD_H_
