// (platform/search_results.h)
// What a directory search hands out one by one: the matches of one listing,
// sorted by name so that every run sees them in the same order. Shared by
// the searches of every system.
#ifndef PIXVET_PLATFORM_SEARCH_RESULTS_H_
#define PIXVET_PLATFORM_SEARCH_RESULTS_H_

#include <cstdint>

#include "platform/platform.h"

namespace host {

// The longest name a search keeps.
const std::int32_t EntryNameMax = 255;

struct SearchEntry {
  char name[EntryNameMax + 1];
  FileId id;
  std::uint32_t size;
  std::uint8_t attributes;
  std::uint16_t write_date;
  std::uint16_t write_time;
};

// A search in progress, kept in SearchRecord::search.
struct SearchState {
  SearchEntry* entries;
  std::int32_t count;
  std::int32_t next;  // the entry find_next gives
};

// Whether name fits 8.3: one to eight characters, then at most a dot and
// up to three.
bool fits_eight_dot_three(const char* name);

// Sorts the entries by name, byte by byte.
void sort_entries(SearchEntry* entries, std::int32_t count);

// Copies entry into record, its name cut to name_max characters.
void fill_record(SearchRecord* record, const SearchEntry& entry, std::int32_t name_max);

}  // namespace host

#endif  // PIXVET_PLATFORM_SEARCH_RESULTS_H_
