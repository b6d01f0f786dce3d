// (platform/win32/win32.h)
// What the Windows files of the host layer share: the path checks that keep
// every call away from devices and from names Windows would change.
#ifndef PIXVET_PLATFORM_WIN32_WIN32_H_
#define PIXVET_PLATFORM_WIN32_WIN32_H_

#include <windows.h>

#include <cstdint>

#include "platform/host.h"

namespace win32 {

// path without its leading blanks, when it is a path the program may hand
// to the system: not empty, at most max_path characters, no device
// namespace ("\\.\", "\\?\"), no component that is a reserved device word
// (CON, NUL, AUX, PRN, COM1-9, LPT1-9, with any extension) or that ends in
// a dot or a blank, which Windows would quietly drop to reach another file.
// None otherwise.
const char* checked_path(const char* path, std::int32_t max_path);

// Whether one name (no separators) is safe in the sense of checked_path.
bool plain_name(const char* name, std::size_t length);

// The program's paths and names are UTF-8 here; the system's wide calls
// take UTF-16. A path is converted at each call, a name the system gives
// back once, as it comes.
// text in UTF-16 (bytes that are no UTF-8, such as a list file in the ANSI
// code page, are taken in that code page); false when it does not fit.
bool to_wide(const char* text, wchar_t* wide, std::int32_t size);
// wide in UTF-8; false when it does not fit, or holds what UTF-8 cannot
// carry (a lone surrogate): text then has a '?' in its place, which no name
// the system can open holds.
bool to_utf8(const wchar_t* wide, char* text, std::int32_t size);

// A path for one wide call; empty, which names nothing, when it would not
// convert.
class WidePath {
 public:
  explicit WidePath(const char* path) {
    if (path == nullptr || !to_wide(path, text_, host::HostPathMax + 1)) text_[0] = L'\0';
  }
  const wchar_t* get() const { return text_; }

 private:
  wchar_t text_[host::HostPathMax + 1];
};

// The packed stamp of a file time, in local time; and back.
void pack_file_time(const FILETIME& time, std::uint16_t* date, std::uint16_t* packed_time);
bool unpack_file_time(std::uint16_t date, std::uint16_t packed_time, FILETIME* time);

// The console stands for standard output as it is at each call, which a
// test may redirect meanwhile; so do standard input and standard error.
// The values are those of STD_OUTPUT_HANDLE, STD_INPUT_HANDLE and
// STD_ERROR_HANDLE.
const host::FileHandle ConsoleFile = -11;
const host::FileHandle InputFile = -10;
const host::FileHandle ErrorFile = -12;

inline HANDLE as_handle(host::FileHandle file) {
  if (file == ConsoleFile || file == InputFile || file == ErrorFile) {
    return GetStdHandle(DWORD(file));
  }
  return reinterpret_cast<HANDLE>(file);
}
inline host::FileHandle as_file(HANDLE handle) {
  return reinterpret_cast<host::FileHandle>(handle);
}

}  // namespace win32

#endif  // PIXVET_PLATFORM_WIN32_WIN32_H_
