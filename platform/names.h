// (platform/names.h)
// Names and paths as both programs spell them: the two separators, ASCII
// upper-casing, and the cuts of a path into drive and directory, name and
// extension. Pure text work, shared by the host and every logic room.
#ifndef PIXVET_PLATFORM_NAMES_H_
#define PIXVET_PLATFORM_NAMES_H_

#include <cstdint>

#include "platform/target.h"

// Both separate path components, as on DOS and OS/2.
inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// The letter upper-cased; only a to z change, as every path and keyword is.
inline char upper_letter(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

void upper_in_place(char* text);

// Whether a and b are the same ASCII letters but for case.
bool same_name(const char* a, const char* b);

// The work files of a rewrite ("~PIXVET.CMT", "~PIXVET.DSC") begin with
// this. The program alone makes them, always spelled so, and looks them up
// by that spelling only: a miss never costs a listing of the folder.
extern const char* const WorkNamePrefix;

// Whether name (or its first length characters) begins with the work
// name prefix: exactly, or ignoring case.
bool is_work_name(const char* name, std::int32_t length, bool ignoring_case);

// Characters of path's drive ("C:", only there at the start) and directory
// part, up to and including its last separator; 0 for a bare name.
std::int32_t directory_part_length(const char* path);

// Copies the drive and directory part of path whole into buffer; 0, or -1
// when it does not fit. (split_path cuts long parts, and a cut directory
// would name another place.)
Int take_directory_part(const char* path, char* buffer, std::int32_t size);

// The part of path after its drive and directory.
const char* name_part(const char* path);

// Whether a path value is "-", which names standard input or output (the
// list of -F@-, JSON_LOG -) rather than a file.
inline bool is_standard_stream_name(const char* path) { return path[0] == '-' && path[1] == 0; }

// The last dot of name, where its extension begins; none without one.
const char* extension_dot(const char* name);

// The name a failed file is renamed to: name (a path or a bare name) with
// its extension, or none, made "BAD"; 0, or -1 when it does not fit.
Int make_bad_name(const char* name, char* buffer, std::int32_t size);

#endif  // PIXVET_PLATFORM_NAMES_H_
