// (tests/support/memory_volume.h)
// The in-memory form of the platform (tests/support/memory_host.cpp): one
// volume of folders and files in memory, with the sharing, stamps, clock and
// console of the host form and no system call. Linked into the tests and
// fuzz targets that run on it, never into a program. Paths here are host
// paths ("/board/UP/PIC.GIF", or relative to the current directory), exact
// in their case, as the tests name files on a real disk.
#ifndef PIXVET_TESTS_SUPPORT_MEMORY_VOLUME_H_
#define PIXVET_TESTS_SUPPORT_MEMORY_VOLUME_H_

#include <cstdint>
#include <string>
#include <vector>

namespace memory_volume {

// An empty volume with "/" current, nothing open, the console empty and
// the clock back at its start (7 March 2024, 14:05:08 UTC).
void reset();

// Lets go of the whole volume, so that a leak check between runs sees it
// freed; nothing may touch it until the next reset.
void release();

// Makes the folder and every missing one above it; false when a file
// stands in the way.
bool make_directories(const std::string& path);
// Writes bytes as the whole of the file, made when missing; false when its
// folder is missing or it names a folder.
bool write(const std::string& path, const std::string& bytes);
// The whole of the file; false when there is none.
bool read(const std::string& path, std::string* bytes);
// The file's bytes where the volume holds them, valid until the volume
// changes; none when there is no such file.
const std::string* contents(const std::string& path);
bool exists(const std::string& path);
bool is_directory(const std::string& path);
// Removes the file, or the folder with everything in it; false when there
// is none. An open file stays readable through its handles.
bool remove(const std::string& path);
// The names in the folder, sorted; empty for none.
std::vector<std::string> names(const std::string& directory);
// The read-only attribute, which the program's writes, deletes and
// renames over meet as on DOS.
bool set_read_only(const std::string& path, bool read_only);
bool read_only(const std::string& path);
// The last-write stamp in seconds since 1970.
bool set_modified(const std::string& path, std::int64_t seconds);
std::int64_t modified(const std::string& path);

// The current directory as the program sees it.
bool change_directory(const std::string& path);
std::string current_directory();

// What the program wrote to its console (standard output), and to
// standard error, since the last reset or take.
std::string take_console();
std::string take_error();
// What the program's standard input holds from now on.
void set_input(const std::string& bytes);

// The program's own path (by default "/pixvet/PIXVET.EXE").
void set_program_path(const std::string& path);

// Whether the volume keeps no file numbers, as FAT: a file no handle holds
// gets a new number each time it is looked at or opened, and identities
// tell files by size and stamp. Off after reset.
void set_renumbering(bool renumbering);

// The clock, in seconds since 1970 (UTC; the volume's local time).
void set_clock(std::int64_t seconds);

// The files open now, the console not counted.
std::int32_t open_files();

}  // namespace memory_volume

#endif  // PIXVET_TESTS_SUPPORT_MEMORY_VOLUME_H_
