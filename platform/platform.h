// (platform/platform.h)
// All the logic sees of the system: streams with DOS sharing and text rules,
// file services, directory search, drive and directory, clock, memory,
// process, timing and environment. Each program's form implements it once.
#ifndef PIXVET_PLATFORM_PLATFORM_H_
#define PIXVET_PLATFORM_PLATFORM_H_

#include <cstdarg>
#include <cstdint>

#include "platform/names.h"
#include "platform/target.h"

// Sharing values, as the system's sharing field takes them.
enum ShareMode : Int {
  DenyReadWrite = 16,  // nobody else may read or write while it is open
  DenyWrite = 32,      // others may read, nobody else may write
};

enum class EnvironmentKind : Int {
  Dos3to4 = 0,
  Os2 = 1,
  DesqView = 2,
  Windows = 3,
  Dos5Plus = 4,
};

// The text of an environment kind for the log headers ("DOS v3-4", ...);
// "" for a value outside the table.
const char* environment_text(EnvironmentKind kind);

enum FileAttribute : std::uint8_t {
  ReadOnlyAttribute = 0x01,
  HiddenAttribute = 0x02,
  SystemAttribute = 0x04,
  DirectoryAttribute = 0x10,
  ArchiveAttribute = 0x20,
};

struct ClockDate {
  std::uint8_t day;      // 1 to 31
  std::uint8_t month;    // 1 to 12
  std::uint16_t year;    // the full year
  std::uint8_t weekday;  // 0 = Sunday
};

struct ClockTime {
  std::uint8_t hour;  // 0 to 23
  std::uint8_t minute;
  std::uint8_t second;
  std::uint8_t hundredths;
};

// Packed stamp words of the file system: date = day (bits 0-4), month
// (5-8), year - 1980 (9-15); time = seconds / 2 (0-4), minutes (5-10),
// hours (11-15).
inline std::uint16_t pack_date(Int year, Int month, Int day) {
  return std::uint16_t(((year - 1980) << 9) | (month << 5) | day);
}
inline std::uint16_t pack_time(Int hour, Int minute, Int second) {
  return std::uint16_t((hour << 11) | (minute << 5) | (second / 2));
}

// ---------------------------------------------------------------- streams

const Int StreamEof = -1;

enum SeekOrigin : Int {
  SeekStart = 0,
  SeekCurrent = 1,
  SeekEnd = 2,
};

// A buffered stream over one file handle. The first two fields make a byte
// read an inline buffer access; everything else belongs to the layer.
struct Stream {
  const std::uint8_t* next;      // next unread byte of the buffer
  const std::uint8_t* read_end;  // inline reads stop here; the layer does the rest
  void* layer;                   // the layer's own state
};

// The layer's side of stream_getc: refills, translates text, meets the end.
Int stream_getc_slow(Stream* s);

// One byte 0-255, or StreamEof at the end of the file (in text mode also
// for a Ctrl-Z, after which reading goes on with the next byte).
inline Int stream_getc(Stream* s) {
  if (s->next < s->read_end) return *s->next++;
  return stream_getc_slow(s);
}

// Opens path in one of the modes "rt", "rb", "r+b", "wt", "wb", "w+b"
// (created or emptied, then read and written), "at" with the given sharing; none on any failure.
// Leading blanks of path are skipped.
Stream* open_shared(const char* path, const char* mode, ShareMode share);

// The console: standard output, a text stream like the others.
Stream* console();
// With to_error the console writes to standard error from now on, so that
// standard output carries only what the board reads from it; without, it
// goes back to standard output. What the console holds unwritten goes with it.
void console_to_standard_error(bool to_error);
// While held, a line end does not write the console's buffer out; it goes
// with the next line written after, or the next flush.
void hold_console_lines(bool held);
// Standard input and standard output as text streams of their own (the same
// stream at each call); closing one only flushes it.
Stream* standard_input();
Stream* standard_output();

// Reads at most size - 1 bytes into buffer, stopping after a line feed
// (kept); zero-terminates. Returns buffer, or none when the end of the file
// came before any byte.
char* stream_gets(char* buffer, Int size, Stream* s);
// stream_gets for lines that may hold zero bytes: how many bytes it read
// (0 where stream_gets gives none; also for a size of 1 or less).
Int stream_get_line(char* buffer, Int size, Stream* s);
// Reads up to count bytes; returns how many were read.
std::int32_t stream_read(Stream* s, void* buffer, std::int32_t count);
// Passes over up to count bytes as stream_read would read them, without
// copying them out of the buffer; returns how many there were (fewer only
// at the end of the file or on a failed read).
std::int32_t stream_skip(Stream* s, std::int32_t count);
// Writes count bytes; returns how many were taken.
std::int32_t stream_write(Stream* s, const void* buffer, std::int32_t count);
// Writes one byte; returns it, or StreamEof on failure.
Int stream_putc(Stream* s, Int byte);
// Writes a zero-terminated text; 0, or StreamEof on failure.
Int stream_puts(Stream* s, const char* text);
// Formatted write; the number of characters, or negative on failure.
Int stream_printf(Stream* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
Int stream_vprintf(Stream* s, const char* format, va_list arguments);
// Moves the position (a byte offset in the file, in text mode as well);
// 0 or -1.
Int stream_seek(Stream* s, std::int32_t offset, SeekOrigin origin);
// The position as a byte offset in the file, or -1.
std::int32_t stream_tell(Stream* s);
// Writes out buffered data; 0 or StreamEof.
Int stream_flush(Stream* s);
// Writes out buffered data and has the system put the file's bytes on the
// disk, so that a power cut after it cannot take them; 0 or StreamEof.
Int stream_sync(Stream* s);
// 1 when a read or write of the stream has failed, else 0.
Int stream_error(Stream* s);
// Flushes and closes; 0, or StreamEof when the flush or close failed. The
// stream is gone either way.
Int stream_close(Stream* s);

// ---------------------------------------------------------------- files

// Flushes and closes every stream the program opened (not the console);
// the number closed, or -1 when one could not be closed.
Int close_all_files();
// The open file's length, or -1; the position is unchanged.
std::int32_t file_length(Stream* s);
// Cuts the open file to size bytes; 0 when it now ends there.
Int set_file_size(Stream* s, std::int32_t size);
// The open file's packed last-write stamp; 0, or nonzero on failure.
Int get_file_stamp(Stream* s, std::uint16_t* date, std::uint16_t* time);
// Sets the open file's last-write stamp; 0, or nonzero. The stream must
// hold no unwritten data; closing it next keeps the stamp.
Int set_file_stamp(Stream* s, std::uint16_t date, std::uint16_t time);
// 0 when the file exists and is not read-only, -1 otherwise.
Int test_writable(const char* path);
// 0, or nonzero; fails when new_path exists.
Int rename_file(const char* old_path, const char* new_path);
// 0, or nonzero.
Int delete_file(const char* path);
// The path with every existing component spelled as it is on disk (the
// rest as given), in the same form; 0, or -1 when it does not fit.
Int true_name(const char* path, char* buffer, std::int32_t size);

// Puts the file at new_path in the place of the file at target_path in one
// step, so that the name never stands for a part of either. target_path
// must name a regular file, the one held open by held when held is given,
// up to the moment the name moves (a file put there meanwhile stays); the
// new file takes over its access rights exactly (a read-only one stays
// read-only) and its owner, and is on the disk before the name moves. 0,
// or nonzero with both files as they were.
Int replace_file(const char* new_path, const char* target_path, Stream* held);

// ---------------------------------------------------------------- identity

// What tells one file from every other on the system, whatever its name.
// A FAT volume keeps no file numbers: the system numbers a file afresh each
// time it reads it back in, so a file nobody holds open may come back with
// another. There the file is told by what the volume does keep, its size
// and last-write stamp; a file put in another's place under its name with
// the same size and stamp is then taken for it, as FAT itself cannot tell.
struct FileId {
  std::uint64_t volume;
  std::uint64_t number;
  bool unnumbered;  // the volume keeps no numbers: number tells nothing
  std::uint64_t size;
  std::int64_t modified_seconds;
  std::int32_t modified_nanoseconds;
};

inline bool same_file(const FileId& a, const FileId& b) {
  if (a.volume != b.volume) return false;
  if (!a.unnumbered && !b.unnumbered) return a.number == b.number;
  return a.size == b.size && a.modified_seconds == b.modified_seconds &&
         a.modified_nanoseconds == b.modified_nanoseconds;
}

// Two identities asked a moment apart, neither kept from earlier: even a
// volume that keeps no numbers gives the files it holds at one time
// numbers of their own, while size and stamp are shared by many files.
inline bool same_file_now(const FileId& a, const FileId& b) {
  return a.volume == b.volume && a.number == b.number;
}

// The file that path names (links followed); 0, or -1 when there is none.
Int path_file_id(const char* path, FileId* id);
// The open stream's file; 0, or -1.
Int stream_file_id(Stream* s, FileId* id);
// How many names (hard links) the open stream's file has; 0, or -1.
Int stream_link_count(Stream* s, std::int32_t* links);

// ---------------------------------------------------------------- search

struct SearchRecord {
  char name[SearchNameMax + 1];  // name and extension, as on disk
  FileId id;
  std::uint32_t size;  // UINT32_MAX for 4 GiB and more
  std::uint8_t attributes;
  std::uint16_t write_date;
  std::uint16_t write_time;
  void* search;  // the layer's search state; none outside a search
};

// Whether a name a search found is one the system lets the program open:
// Windows finds names it cannot open (a device word such as CON.GIF, a
// trailing dot or blank, what UTF-8 cannot carry); elsewhere every name is.
bool openable_name(const char* name);

// The first ordinary file matching spec ("*" and "?" in its last part);
// 0, or nonzero when nothing matches.
Int find_first(const char* spec, SearchRecord* record);
// The next match; 0, or nonzero when none is left.
Int find_next(SearchRecord* record);
// Ends the search; 0, or nonzero. Harmless on a record without a search.
Int find_close(SearchRecord* record);

// ---------------------------------------------------------------- paths

// Copies the current drive and directory, as a full path in the host's form,
// into buffer; 0, or -1 when it fails or does not fit.
Int get_current_directory(char* buffer, std::int32_t size);
// Makes drive number (1 = A:) current; a missing drive changes nothing.
void set_current_drive(Int number);
// 0, or -1 when the directory does not exist.
Int set_current_directory(const char* path);

struct PathParts {
  char drive[SplitDriveMax + 1];  // "C:" or empty
  char dir[SplitDirMax + 1];      // up to and including the last separator
  char name[SplitNameMax + 1];
  char ext[SplitExtMax + 1];  // from the last dot, dot included
};

// Splits path without asking the system; each part cut to its limit.
void split_path(const char* path, PathParts* parts);

// The program file's own full path; 0, or -1 when it does not fit.
Int program_path(char* buffer, std::int32_t size);

// ---------------------------------------------------------------- clock

ClockDate get_date();
ClockTime get_time();
// Minutes that local time is ahead of UTC now (negative west of it).
std::int32_t utc_offset_minutes();

// ---------------------------------------------------------------- memory

// A block of size bytes, or none when memory is short or size is 0.
void* allocate_block(std::int32_t size);
void release_block(void* block);

// ---------------------------------------------------------------- process

// main's arguments in the program's own form: as given, but on Windows
// taken from the wide command line in UTF-8, so that a name outside the
// ANSI code page reaches the program whole. Kept for the whole run.
char** program_arguments(int argc, char** argv);

// Flushes and closes every stream and ends the process with code.
[[noreturn]] void exit_program(Int code);
// The system's number of this process, which no other running process has.
std::uint32_t process_id();
// Whether the system reads manual pages (man pixvet2); else the manual is
// the plain text file named as the program (PIXVET2.TXT) beside it.
bool has_manual_pages();

// ---------------------------------------------------------------- timing

// The system the program runs under; fetched once at start-up.
EnvironmentKind environment_kind();
// Returns after ticks clock ticks of 55 ms; 0 or less returns at once.
void pause_ticks(EnvironmentKind kind, std::int16_t ticks);
// Sounds tone for ticks clock ticks.
void sound_beep(std::uint16_t tone, std::uint16_t ticks);

// The clock, the pause and the beep, replaceable so that tests run fast and
// can see what was asked of them.
class TimingServices {
 public:
  virtual ~TimingServices() {}
  virtual ClockDate date() = 0;
  virtual ClockTime time() = 0;
  virtual void pause(EnvironmentKind kind, std::int16_t ticks) = 0;
  virtual void beep(std::uint16_t tone, std::uint16_t ticks) = 0;
};

// Puts services in place (none: the program's own); returns the previous.
TimingServices* replace_timing(TimingServices* services);

// ---------------------------------------------------------------- faults

// The file operations, as a test counts and fails them.
enum class FileOperation : Int {
  Open = 0,              // open_shared
  Read = 1,              // each read from the file into a stream's buffer
  Write = 2,             // each write of a stream's buffered bytes to the file
  Flush = 3,             // stream_flush
  Sync = 4,              // the disk write of stream_sync and replace_file
  Close = 5,             // stream_close, close_all_files
  Rename = 6,            // rename_file
  Replace = 7,           // replace_file
  Delete = 8,            // delete_file
  SetSize = 9,           // set_file_size
  SetStamp = 10,         // set_file_stamp
  ChangeDirectory = 11,  // set_current_directory
  Search = 12,           // find_first
  CopyRights = 13,       // the access rights copied onto the new file by replace_file
  Truncate = 14,         // the cut to nothing of a file that open_shared opens to write anew
};
const Int FileOperationCount = 15;

// Lets a test make any one call of a file operation fail, as a full disk,
// a bad sector or a vanished network drive would. The console is never
// counted.
class FileFaults {
 public:
  virtual ~FileFaults() {}
  // 0 lets the call go ahead; else the call fails with that system error
  // number, as the system would fail it.
  virtual Int before(FileOperation operation) = 0;
};

// Puts faults in place (none: every call goes ahead); returns the previous.
FileFaults* replace_file_faults(FileFaults* faults);

#endif  // PIXVET_PLATFORM_PLATFORM_H_
