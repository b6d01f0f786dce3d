// (platform/win32/search_win32.cpp)
// Directory search on Windows: the system's own wildcards, ordinary files
// only, the matches of one directory taken in one listing and sorted, so
// that every run sees them in the same order.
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
using host::EntryNameMax;
using host::fits_eight_dot_three;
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
  HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = host::file_identity(win32::as_file(handle), id) == 0;
  CloseHandle(handle);
  return ok;
}

bool take(const WIN32_FIND_DATAA& found, const char* spec, const char* pattern,
          std::int32_t name_max, bool eight_dot_three, Entry* entry) {
  const char* name = found.cFileName;
  std::size_t length = std::strlen(name);
  if ((found.dwFileAttributes & Skipped) != 0) return false;
  if (length > std::size_t(name_max) || length > std::size_t(EntryNameMax)) return false;
  // A name the program could not give back as a path (a device word, a
  // trailing dot or blank, a leading blank that every path operation
  // skips) would lead it to a device or another file; it stays untouched.
  if (!win32::plain_name(name, length) || name[0] == ' ' || name[0] == '\t') return false;
  if (eight_dot_three && !fits_eight_dot_three(name)) return false;
  if (!found_identity(spec, pattern, name, &entry->id)) return false;
  std::memcpy(entry->name, name, length + 1);
  entry->size = found.nFileSizeHigh != 0 ? UINT32_MAX : std::uint32_t(found.nFileSizeLow);
  entry->attributes = std::uint8_t(found.dwFileAttributes & (ReadOnlyAttribute | ArchiveAttribute));
  win32::pack_file_time(found.ftLastWriteTime, &entry->write_date, &entry->write_time);
  return true;
}

}  // namespace

namespace host {

Int find_first(const char* spec, SearchRecord* record, std::int32_t max_path, std::int32_t name_max,
               bool eight_dot_three) {
  char directory[HostPathMax + 1];
  const char* pattern = nullptr;
  bool here = false;
  if (!start_search(&spec, record, max_path, directory, sizeof directory, &pattern, &here)) {
    return -1;
  }
  // The directory must be a plain path; the pattern is the system's.
  if (!here && win32::checked_path(directory, max_path) == nullptr) return -1;

  WIN32_FIND_DATAA found;
  HANDLE search =
      FindFirstFileExA(spec, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return -1;
  SearchState* state = static_cast<SearchState*>(std::calloc(1, sizeof(SearchState)));
  bool ok = state != nullptr;
  std::int32_t capacity = 0;
  while (ok) {
    if (state->count == capacity) {
      std::int32_t grown = capacity == 0 ? 16 : capacity * 2;
      Entry* more =
          static_cast<Entry*>(std::realloc(state->entries, sizeof(Entry) * std::size_t(grown)));
      if (more == nullptr) {
        ok = false;
        break;
      }
      state->entries = more;
      capacity = grown;
    }
    if (take(found, spec, pattern, name_max, eight_dot_three, &state->entries[state->count])) {
      ++state->count;
    }
    if (FindNextFileA(search, &found) == 0) break;
  }
  FindClose(search);
  if (!ok && state != nullptr) state->count = 0;
  return hand_out_first(state, record, name_max);
}

}  // namespace host
