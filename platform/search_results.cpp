// (platform/search_results.cpp)
// The matches of a search handed out and let go of, the same on every
// system.
#include "platform/search_results.h"

#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/names.h"

namespace {

int by_name(const void* a, const void* b) {
  return std::strcmp(static_cast<const host::SearchEntry*>(a)->name,
                     static_cast<const host::SearchEntry*>(b)->name);
}

}  // namespace

namespace host {

bool fits_eight_dot_three(const char* name) {
  const char* dot = std::strchr(name, '.');
  std::size_t length = std::strlen(name);
  if (dot == nullptr) return length >= 1 && length <= 8;
  std::size_t base = std::size_t(dot - name);
  std::size_t ext = length - base - 1;
  return base >= 1 && base <= 8 && ext <= 3 && std::strchr(dot + 1, '.') == nullptr;
}

void sort_entries(SearchEntry* entries, std::int32_t count) {
  if (count > 1) std::qsort(entries, std::size_t(count), sizeof(SearchEntry), by_name);
}

void fill_record(SearchRecord* record, const SearchEntry& entry, std::int32_t name_max) {
  std::size_t length = std::strlen(entry.name);
  if (length > std::size_t(name_max)) length = std::size_t(name_max);
  std::memcpy(record->name, entry.name, length);
  record->name[length] = '\0';
  record->id = entry.id;
  record->size = entry.size;
  record->attributes = entry.attributes;
  record->write_date = entry.write_date;
  record->write_time = entry.write_time;
}

bool start_search(const char** spec, SearchRecord* record, std::int32_t max_path, char* directory,
                  std::int32_t directory_size, const char** pattern, bool* here) {
  if (record == nullptr) return false;
  record->search = nullptr;
  if (*spec == nullptr) return false;
  if (injected_fault(FileOperation::Search)) return false;
  while (**spec == ' ' || **spec == '\t') ++*spec;
  std::size_t length = strnlen(*spec, std::size_t(max_path) + 1);
  if (length == 0 || length > std::size_t(max_path)) return false;
  *pattern = name_part(*spec);
  if (**pattern == '\0') return false;
  const std::size_t part = std::size_t(*pattern - *spec);
  if (part >= std::size_t(directory_size)) return false;
  std::memcpy(directory, *spec, part);
  directory[part] = '\0';
  *here = directory[0] == '\0' || (directory[1] == ':' && directory[2] == '\0');
  return true;
}

Int hand_out_first(SearchState* state, SearchRecord* record, std::int32_t name_max) {
  if (state == nullptr) return -1;
  if (state->count == 0) {
    std::free(state->entries);
    std::free(state);
    return -1;
  }
  sort_entries(state->entries, state->count);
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
