// (platform/host.h)
// The system under both forms, as each form implements it (platform/posix/
// for Linux and any POSIX system, platform/win32/ for Windows): what a DOS or
// OS/2 file system would do, with the build's limits passed in by the form
// that calls it.
#ifndef PIXVET_PLATFORM_HOST_H_
#define PIXVET_PLATFORM_HOST_H_

#include <cstdint>

#include "platform/platform.h"

namespace host {

// Bytes of each stream's buffer. Measured over 64 MiB walks against read()
// of the same size: the GIF walk at 1.25 of the read with 32 KiB, 1.16 to
// 1.18 with 64 KiB to 1 MiB; the JPEG walk is bound by its scan either way.
// The smallest of the fast sizes, since every open stream holds one.
const std::int32_t StreamBufferSize = 65536;

// A host path of our own, built from a program path, fits this.
const std::int32_t HostPathMax = 4096;

// Opens path (at most max_path characters after its leading blanks) in one
// of the six modes with the sharing enforced against every other open of
// the file; none on any failure, with nothing left open.
Stream* open_stream(const char* path, const char* mode, ShareMode share, std::int32_t max_path);

// ---------------------------------------------------------------- files
// The system's side of a stream; the buffering, the modes and the text
// rules are the same on every system (platform/streams.cpp).

// A system file: a descriptor here, a handle on Windows.
typedef std::intptr_t FileHandle;
const FileHandle NoFile = -1;

// What an open mode asks of the system.
struct OpenRule {
  bool reads;
  bool writes;
  bool truncates;  // an existing file is cut to length 0
  bool creates;    // a missing file is created
  bool append;     // every write goes to the end of the file
};

// Opens the regular file that path names (blanks skipped, at most max_path
// characters) as rule asks, with the sharing enforced against every other
// open of it; NoFile on any failure, with nothing left open or created.
// *sequential when the file has no positions.
FileHandle open_file(const char* path, const OpenRule& rule, ShareMode share, std::int32_t max_path,
                     bool* sequential);
// Standard output, standard input, standard error.
FileHandle console_file();
FileHandle standard_input_file();
FileHandle standard_error_file();
// Reads up to count bytes at offset (where the file is, when sequential);
// the number read, 0 at the end, -1 on failure.
std::int32_t read_file(FileHandle file, void* buffer, std::int32_t count, std::int64_t offset,
                       bool sequential);
// Writes all count bytes at offset; at the end of the file as it is at that
// moment when at_end, where the file is when sequential. False on failure.
bool write_file(FileHandle file, const void* data, std::int32_t count, std::int64_t offset,
                bool sequential, bool at_end);
// Where the system's own position of the file is; -1 on failure.
std::int64_t file_position(FileHandle file);
// The length of a regular file; -1 for anything else or on failure.
std::int64_t file_size(FileHandle file);
// True when the file now ends at size.
bool cut_file(FileHandle file, std::int64_t size);
// True when the file's bytes are on the disk.
bool sync_file(FileHandle file);
// False when the close failed; the file is closed either way.
bool close_file(FileHandle file);
// The packed last-write stamp (0 and 0 for what is no file); 0, or -1.
Int file_stamp(FileHandle file, std::uint16_t* date, std::uint16_t* time);
// Sets the last-write stamp (nothing for what is no file); 0, or -1.
Int put_file_stamp(FileHandle file, std::uint16_t date, std::uint16_t time);
Int file_identity(FileHandle file, FileId* id);
// The number of names the file has; 0, or -1.
Int file_links(FileHandle file, std::int32_t* links);

// The system file of an open stream; NoFile for none.
FileHandle stream_file(Stream* s);

// Takes the sharing locks of a new open of a regular file on descriptor fd,
// open for reading and/or writing; false when another open of the file
// conflicts with it, in this process or another.
bool take_sharing(int fd, bool reads, bool writes, ShareMode share);

// Turns a program path ("C:\BBS\pic.gif", "up/PIC.GIF") into a host path:
// the drive dropped, both separators taken, each existing component spelled
// as on disk (exact match first, then an ASCII case-insensitive one), the
// rest as given. When same_form is not none it gets the program path with
// only the spelling of the existing components changed. 0, or -1 when the
// path is empty, longer than max_path or a result does not fit.
Int resolve_path(const char* path, std::int32_t max_path, char* host_path, std::int32_t host_size,
                 char* same_form, std::int32_t same_form_size);
// The same with every case-insensitive component looked up in a fresh
// listing, for when an answer through the kept listings did not hold.
Int resolve_path_fresh(const char* path, std::int32_t max_path, char* host_path,
                       std::int32_t host_size, char* same_form, std::int32_t same_form_size);

// The run keeps the listings of the folders it looks names up in, and a
// kept listing answers only while its folder is unchanged since.
// find_listed spells component (length bytes) as the kept listing of
// directory ("" for the current one) has it: the exact name, else the first
// entry in byte order that is the same ignoring case; false when no listing
// is kept or it holds neither. find_spelling gives that entry from a fresh
// listing, which is kept. found gets length + 1 bytes.
bool find_listed(const char* directory, const char* component, std::int32_t length, char* found);
bool find_spelling(const char* directory, const char* component, std::int32_t length, char* found);

// The program itself has put a name in or taken one out of the directory
// that holds host_path: its kept listing goes.
void forget_listing(const char* host_path);

// True when the test's fault seam fails this call of operation (errno is
// set then); the call must then fail as the system would have failed it.
bool injected_fault(FileOperation operation);

Int test_writable(const char* path, std::int32_t max_path);
Int rename_file(const char* old_path, const char* new_path, std::int32_t max_path);
Int delete_file(const char* path, std::int32_t max_path);
Int replace_file(const char* new_path, const char* target_path, int held_fd, std::int32_t max_path);
Int path_file_id(const char* path, FileId* id, std::int32_t max_path);
Int true_name(const char* path, char* buffer, std::int32_t size, std::int32_t max_path);

bool openable_name(const char* name);

// A directory search. name_max is the longest name the record can take;
// eight_dot_three keeps only names of up to 8 characters, a dot and 3.
Int find_first(const char* spec, SearchRecord* record, std::int32_t max_path, std::int32_t name_max,
               bool eight_dot_three);
Int find_next(SearchRecord* record);
Int find_close(SearchRecord* record);

// Makes drive number (1 = A:) current; a missing drive changes nothing.
void set_current_drive(Int number);
Int get_current_directory(char* buffer, std::int32_t size);
Int set_current_directory(const char* path, std::int32_t max_path);
Int program_path(char* buffer, std::int32_t size);
char** program_arguments(int argc, char** argv);

// Splits path into the four parts, each cut to the size of its buffer.
void split_path(const char* path, char* drive, std::int32_t drive_size, char* dir,
                std::int32_t dir_size, char* name, std::int32_t name_size, char* ext,
                std::int32_t ext_size);

// Packed stamp words from and to seconds since 1970, in local time; a time
// outside the packed range is clamped to its ends.
void pack_stamp(std::int64_t seconds, std::uint16_t* date, std::uint16_t* time);
// 0 and *seconds, or -1 when a field is out of range.
Int unpack_stamp(std::uint16_t date, std::uint16_t time, std::int64_t* seconds);

// The clock of the host, in local time.
ClockDate local_date();
ClockTime local_time();
std::int32_t local_utc_offset_minutes();
// Sleeps, never spins.
void sleep_milliseconds(std::int32_t milliseconds);
// Rings the terminal bell on standard error when that is a terminal.
void ring_bell();

void* allocate_block(std::int32_t size);
void release_block(void* block);

// The system's number of this process.
std::uint32_t process_id();

// Whether the system reads manual pages (man); else the manual is a text
// file beside the program.
bool has_manual_pages();

}  // namespace host

#endif  // PIXVET_PLATFORM_HOST_H_
