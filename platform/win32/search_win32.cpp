// (platform/win32/search_win32.cpp)
// Directory search on Windows: the system's own wildcards, ordinary files
// only, the matches of one directory taken in one listing; their order and
// hand-out are every system's (platform/search_results.cpp).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/search_results.h"
#include "platform/win32/win32.h"

namespace {

using Entry = host::SearchEntry;
using host::SearchRequest;
using host::SearchState;

const DWORD Skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

// The identity of a found file; false when it is gone meanwhile.
bool found_identity(const char* spec, const char* pattern, const char* name, FileId* id) {
  char path[host::HostPathMax + 1];
  std::size_t directory = std::size_t(pattern - spec);
  std::size_t length = std::strlen(name);
  if (directory + length >= sizeof path) return false;
  std::memcpy(path, spec, directory);
  std::memcpy(path + directory, name, length + 1);
  HANDLE handle = CreateFileW(win32::WidePath(path).get(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = host::file_identity(win32::as_file(handle), id) == 0;
  CloseHandle(handle);
  return ok;
}

// Adds found to state's matches where the search hands it out; false only
// when memory is short.
bool take(const WIN32_FIND_DATAW& found, const SearchRequest& request, SearchState* state) {
  if ((found.dwFileAttributes & Skipped) != 0) return true;
  char name[host::HostPathMax + 1];
  win32::to_utf8(found.cFileName, name, sizeof name);
  std::size_t length = std::strlen(name);
  if (length == 0) return true;
  if (!host::may_hand_out(name, length, request.name_max, request.eight_dot_three)) return true;
  // A name the program could not give back as a path (a device word, a
  // trailing dot or blank, what UTF-8 cannot carry) would lead it to a
  // device or another file: it is handed out without an identity, for the
  // run to tell of, and no call ever opens it.
  FileId id = FileId{};
  if (win32::plain_name(name, length) &&
      !found_identity(request.spec, request.pattern, name, &id)) {
    return true;
  }
  Entry* entry = host::add_entry(state, name, length);
  if (entry == nullptr) return false;
  entry->id = id;
  entry->size = found.nFileSizeHigh != 0 ? UINT32_MAX : std::uint32_t(found.nFileSizeLow);
  entry->attributes = std::uint8_t(found.dwFileAttributes & (ReadOnlyAttribute | ArchiveAttribute));
  win32::pack_file_time(found.ftLastWriteTime, &entry->write_date, &entry->write_time);
  return true;
}

}  // namespace

namespace host {

bool list_matches(const SearchRequest& request, SearchState* state) {
  // The directory must be a plain path; the pattern is the system's.
  if (!request.here && win32::checked_path(request.directory, request.max_path) == nullptr) {
    return false;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(win32::WidePath(request.spec).get(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    ok = take(found, request, state);
  } while (ok && FindNextFileW(search, &found) != 0);
  FindClose(search);
  return ok;
}

}  // namespace host
