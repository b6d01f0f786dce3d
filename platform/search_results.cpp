// (platform/search_results.cpp)
// A search started, its matches collected, handed out and let go of, the
// same on every system; only the listing is each form's own.
#include "platform/search_results.h"

#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/names.h"

namespace {

// The names of the entries being sorted, for by_name: qsort takes no
// context of its own, and the program runs one search at a time.
const char* sorted_names = nullptr;

int by_name(const void* a, const void* b) {
  return std::strcmp(sorted_names + static_cast<const host::SearchEntry*>(a)->name,
                     sorted_names + static_cast<const host::SearchEntry*>(b)->name);
}

// Whether name fits 8.3: one to eight characters, then at most a dot and
// up to three.
bool fits_eight_dot_three(const char* name) {
  const char* dot = std::strchr(name, '.');
  std::size_t length = std::strlen(name);
  if (dot == nullptr) return length >= 1 && length <= 8;
  std::size_t base = std::size_t(dot - name);
  std::size_t ext = length - base - 1;
  return base >= 1 && base <= 8 && ext <= 3 && std::strchr(dot + 1, '.') == nullptr;
}

// Sorts state's entries by name, byte by byte. A form that lists in that
// order already (the POSIX form from its sorted listing) is left as it is:
// qsort would take a copy of them all.
void sort_entries(host::SearchState* state) {
  sorted_names = state->names;
  bool sorted = true;
  for (std::int32_t i = 1; i < state->count && sorted; ++i) {
    sorted = by_name(&state->entries[i - 1], &state->entries[i]) <= 0;
  }
  if (!sorted) {
    std::qsort(state->entries, std::size_t(state->count), sizeof(host::SearchEntry), by_name);
  }
  sorted_names = nullptr;
}

// Copies the entry at index of state into record, its name cut to
// name_max characters.
void fill_record(SearchRecord* record, const host::SearchState& state, std::int32_t index,
                 std::int32_t name_max) {
  const host::SearchEntry& entry = state.entries[index];
  const char* name = state.names + entry.name;
  std::size_t length = std::strlen(name);
  if (length > std::size_t(name_max)) length = std::size_t(name_max);
  std::memcpy(record->name, name, length);
  record->name[length] = '\0';
  record->id = entry.id;
  record->size = entry.size;
  record->attributes = entry.attributes;
  record->write_date = entry.write_date;
  record->write_time = entry.write_time;
}

// The start of every find_first: clears record's search, passes *spec's
// leading blanks, and splits it into its directory part as given ("" for
// none; *here when that names the current directory) and *pattern, the
// last component. false when the record or spec is none, spec is empty or
// longer than max_path, its pattern is empty, or the test's seam fails the
// search.
bool start_search(const char** spec, SearchRecord* record, std::int32_t max_path, char* directory,
                  std::int32_t directory_size, const char** pattern, bool* here) {
  if (record == nullptr) return false;
  record->search = nullptr;
  if (*spec == nullptr) return false;
  if (host::injected_fault(FileOperation::Search)) return false;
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

// The end of every find_first: sorts state's entries and hands out the
// first through record. -1, with state let go, when it is none or empty.
Int hand_out_first(host::SearchState* state, SearchRecord* record, std::int32_t name_max) {
  if (state == nullptr) return -1;
  if (state->count == 0) {
    host::drop_entries(state);
    std::free(state);
    return -1;
  }
  sort_entries(state);
  fill_record(record, *state, 0, name_max);
  state->next = 1;
  record->search = state;
  return 0;
}

}  // namespace

namespace host {

bool may_hand_out(const char* name, std::size_t length, std::int32_t name_max,
                  bool eight_dot_three) {
  if (length > std::size_t(name_max) || length > std::size_t(EntryNameMax)) return false;
  if (name[0] == ' ' || name[0] == '\t') return false;
  return !eight_dot_three || fits_eight_dot_three(name);
}

// Only the last star is ever moved on, so a pattern full of stars costs no
// more than one pass per star position.
bool name_matches(const char* pattern, const char* name, bool name_has_dot) {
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

SearchEntry* add_entry(SearchState* state, const char* name, std::size_t length) {
  if (state->count == state->capacity) {
    std::int32_t grown = state->capacity == 0 ? 16 : state->capacity * 2;
    SearchEntry* more = static_cast<SearchEntry*>(
        std::realloc(state->entries, sizeof(SearchEntry) * std::size_t(grown)));
    if (more == nullptr) return nullptr;
    state->entries = more;
    state->capacity = grown;
  }
  if (state->names_used + length + 1 > state->names_capacity) {
    std::size_t grown = state->names_capacity == 0 ? 256 : state->names_capacity * 2;
    while (grown < state->names_used + length + 1) grown *= 2;
    // Offsets are 32-bit: beyond 4 GiB of names the search is short of memory.
    if (grown > std::size_t(UINT32_MAX)) return nullptr;
    char* more = static_cast<char*>(std::realloc(state->names, grown));
    if (more == nullptr) return nullptr;
    state->names = more;
    state->names_capacity = grown;
  }
  SearchEntry* entry = &state->entries[state->count++];
  std::memset(entry, 0, sizeof *entry);
  entry->name = std::uint32_t(state->names_used);
  std::memcpy(state->names + state->names_used, name, length);
  state->names[state->names_used + length] = '\0';
  state->names_used += length + 1;
  return entry;
}

void drop_entries(SearchState* state) {
  std::free(state->entries);
  std::free(state->names);
  state->entries = nullptr;
  state->count = 0;
  state->capacity = 0;
  state->names = nullptr;
  state->names_used = 0;
  state->names_capacity = 0;
}

Int find_first(const char* spec, SearchRecord* record, std::int32_t max_path, std::int32_t name_max,
               bool eight_dot_three) {
  char directory[HostPathMax + 1];
  SearchRequest request = {nullptr, directory, nullptr, false, max_path, name_max, eight_dot_three};
  if (!start_search(&spec, record, max_path, directory, sizeof directory, &request.pattern,
                    &request.here)) {
    return -1;
  }
  request.spec = spec;
  SearchState* state = static_cast<SearchState*>(std::calloc(1, sizeof(SearchState)));
  if (state != nullptr && !list_matches(request, state)) state->count = 0;
  return hand_out_first(state, record, name_max);
}

Int find_next(SearchRecord* record) {
  if (record == nullptr || record->search == nullptr) return -1;
  SearchState* state = static_cast<SearchState*>(record->search);
  if (state->next >= state->count) return -1;
  // The name limit was applied when the listing was taken.
  fill_record(record, *state, state->next++, EntryNameMax);
  return 0;
}

Int find_close(SearchRecord* record) {
  if (record == nullptr || record->search == nullptr) return 0;
  SearchState* state = static_cast<SearchState*>(record->search);
  drop_entries(state);
  std::free(state);
  record->search = nullptr;
  return 0;
}

}  // namespace host
