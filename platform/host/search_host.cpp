// (platform/host/search_host.cpp)
// Directory search: the matching ordinary files of one directory, taken in
// one listing, sorted so that every run sees them in the same order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"
#include "platform/platform.h"

namespace {

const std::int32_t EntryNameMax = 255;

struct Entry {
  char name[EntryNameMax + 1];
  FileId id;
  std::uint32_t size;
  std::uint8_t attributes;
  std::uint16_t write_date;
  std::uint16_t write_time;
};

struct SearchState {
  Entry* entries;
  std::int32_t count;
  std::int32_t next;  // the entry find_next gives
};

// "*" any run of characters, "?" one character, both ignoring case. As on
// DOS, a pattern whose rest is a dot and stars ("*.*", "PIC.*") also takes
// a name without any dot. Only the last star is ever moved on, so a
// pattern full of stars costs no more than one pass per star position.
bool matches(const char* pattern, const char* name, bool name_has_dot) {
  const char* star = nullptr;       // the pattern just after the last star
  const char* star_name = nullptr;  // where that star's run ends for now
  while (*name != '\0') {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      star = pattern;
      star_name = name;
    } else if (*pattern != '\0' &&
               (*pattern == '?' || upper_letter(*pattern) == upper_letter(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star;
      name = ++star_name;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  if (*pattern == '.' && !name_has_dot) {
    ++pattern;
    while (*pattern == '*') ++pattern;
  }
  return *pattern == '\0';
}

bool fits_eight_dot_three(const char* name) {
  const char* dot = std::strchr(name, '.');
  size_t length = std::strlen(name);
  if (dot == nullptr) return length >= 1 && length <= 8;
  size_t base = size_t(dot - name);
  size_t ext = length - base - 1;
  return base >= 1 && base <= 8 && ext <= 3 && std::strchr(dot + 1, '.') == nullptr;
}

int by_name(const void* a, const void* b) {
  return std::strcmp(static_cast<const Entry*>(a)->name, static_cast<const Entry*>(b)->name);
}

void fill_record(SearchRecord* record, const Entry& entry, std::int32_t name_max) {
  size_t length = std::strlen(entry.name);
  if (length > size_t(name_max)) length = size_t(name_max);
  std::memcpy(record->name, entry.name, length);
  record->name[length] = '\0';
  record->id = entry.id;
  record->size = entry.size;
  record->attributes = entry.attributes;
  record->write_date = entry.write_date;
  record->write_time = entry.write_time;
}

// Collects the matches of pattern in directory; false on failure.
bool list_matches(const char* directory, const char* pattern, std::int32_t name_max,
                  bool eight_dot_three, SearchState* state) {
  DIR* listing = opendir(directory);
  if (listing == nullptr) return false;
  struct statvfs volume;
  bool read_only_volume = statvfs(directory, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
  std::int32_t capacity = 0;
  bool ok = true;
  while (struct dirent* found = readdir(listing)) {
    const char* name = found->d_name;
    size_t length = std::strlen(name);
    // Dot-files are the host's hidden files.
    if (name[0] == '.' || length > size_t(name_max) || length > size_t(EntryNameMax)) continue;
    // A name the program could not give back as a path ("a\\b", "C:X", or
    // " X", whose blank or tab every path operation skips) would lead it to
    // another file. Other control characters are names like any: such an
    // upload is checked, and the reports show them in caret form.
    if (std::strpbrk(name, "\\:") != nullptr || name[0] == ' ' || name[0] == '\t') continue;
    if (eight_dot_three && !fits_eight_dot_three(name)) continue;
    if (!matches(pattern, name, std::strchr(name, '.') != nullptr)) continue;
    struct stat info;
    // Not following links: only files that really are in this directory.
    if (fstatat(dirfd(listing), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    if (state->count == capacity) {
      std::int32_t grown = capacity == 0 ? 16 : capacity * 2;
      Entry* more =
          static_cast<Entry*>(std::realloc(state->entries, sizeof(Entry) * size_t(grown)));
      if (more == nullptr) {
        ok = false;
        break;
      }
      state->entries = more;
      capacity = grown;
    }
    Entry* entry = &state->entries[state->count++];
    std::memcpy(entry->name, name, length + 1);
    entry->id.volume = std::uint64_t(info.st_dev);
    entry->id.number = std::uint64_t(info.st_ino);
    entry->size = info.st_size > off_t(UINT32_MAX) ? UINT32_MAX : std::uint32_t(info.st_size);
    entry->attributes = ArchiveAttribute;
    if ((info.st_mode & S_IWUSR) == 0 || read_only_volume) entry->attributes |= ReadOnlyAttribute;
    host::pack_stamp(std::int64_t(info.st_mtime), &entry->write_date, &entry->write_time);
  }
  closedir(listing);
  return ok;
}

}  // namespace

namespace host {

Int find_first(const char* spec, SearchRecord* record, std::int32_t max_path, std::int32_t name_max,
               bool eight_dot_three) {
  if (record == nullptr) return -1;
  record->search = nullptr;
  if (spec == nullptr) return -1;
  if (injected_fault(FileOperation::Search)) return -1;
  while (*spec == ' ' || *spec == '\t') ++spec;
  size_t length = strnlen(spec, size_t(max_path) + 1);
  if (length == 0 || length > size_t(max_path)) return -1;

  const char* pattern = name_part(spec);
  if (*pattern == '\0') return -1;

  char directory_part[HostPathMax + 1];
  std::memcpy(directory_part, spec, size_t(pattern - spec));
  directory_part[pattern - spec] = '\0';
  char directory[HostPathMax + 1];
  bool here = directory_part[0] == '\0' || (directory_part[1] == ':' && directory_part[2] == '\0');
  if (here) {
    std::memcpy(directory, ".", 2);
  } else if (resolve_path(directory_part, max_path, directory, sizeof directory, nullptr, 0) != 0) {
    return -1;
  }

  SearchState* state = static_cast<SearchState*>(std::calloc(1, sizeof(SearchState)));
  if (state == nullptr) return -1;
  if (!list_matches(directory, pattern, name_max, eight_dot_three, state) || state->count == 0) {
    std::free(state->entries);
    std::free(state);
    return -1;
  }
  std::qsort(state->entries, size_t(state->count), sizeof(Entry), by_name);
  fill_record(record, state->entries[0], name_max);
  state->next = 1;
  record->search = state;
  return 0;
}

Int find_next(SearchRecord* record) {
  if (record == nullptr || record->search == nullptr) return -1;
  SearchState* state = static_cast<SearchState*>(record->search);
  if (state->next >= state->count) return -1;
  // The name limit was applied when the listing was taken.
  fill_record(record, state->entries[state->next++], EntryNameMax);
  return 0;
}

Int find_close(SearchRecord* record) {
  if (record == nullptr || record->search == nullptr) return 0;
  SearchState* state = static_cast<SearchState*>(record->search);
  std::free(state->entries);
  std::free(state);
  record->search = nullptr;
  return 0;
}

}  // namespace host
