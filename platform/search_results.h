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

// The start of every find_first: clears record's search, passes *spec's
// leading blanks, and splits it into its directory part as given ("" for
// none; *here when that names the current directory) and *pattern, the
// last component. false when the record or spec is none, spec is empty or
// longer than max_path, its pattern is empty, or the test's seam fails the
// search.
bool start_search(const char** spec, SearchRecord* record, std::int32_t max_path, char* directory,
                  std::int32_t directory_size, const char** pattern, bool* here);

// The end of every find_first: sorts state's entries and hands out the
// first through record. -1, with state let go, when it is none or empty.
Int hand_out_first(SearchState* state, SearchRecord* record, std::int32_t name_max);

}  // namespace host

#endif  // PIXVET_PLATFORM_SEARCH_RESULTS_H_
