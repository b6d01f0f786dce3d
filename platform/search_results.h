// (platform/search_results.h)
// What a directory search hands out one by one: the matches of one listing,
// sorted by name so that every run sees them in the same order. find_first,
// find_next and find_close are shared by every system; each form lists the
// matches with its own system calls.
#ifndef PIXVET_PLATFORM_SEARCH_RESULTS_H_
#define PIXVET_PLATFORM_SEARCH_RESULTS_H_

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace host {

// The longest name a search keeps.
const std::int32_t EntryNameMax = 255;

// One match, its name kept apart: a folder of 100,000 uploads takes a few
// MiB, not a name's longest for each.
struct SearchEntry {
  FileId id;
  std::uint32_t name;  // where its name starts in SearchState::names
  std::uint32_t size;
  std::uint16_t write_date;
  std::uint16_t write_time;
  std::uint8_t attributes;
};

// A search in progress, kept in SearchRecord::search.
struct SearchState {
  SearchEntry* entries;
  std::int32_t count;
  std::int32_t capacity;  // the entries the block has room for
  std::int32_t next;      // the entry find_next gives
  char* names;            // the entries' names, each zero-terminated
  std::size_t names_used;
  std::size_t names_capacity;
};

// What find_first asks of a form: the matches of pattern in the directory
// that spec names.
struct SearchRequest {
  const char* spec;       // past its leading blanks
  const char* directory;  // spec up to its last component, as given; "" for none
  const char* pattern;    // spec's last component, within spec
  bool here;              // directory names the current one
  std::int32_t max_path;
  std::int32_t name_max;  // the longest name the record can take
  bool eight_dot_three;   // only names of up to 8 characters, a dot and 3
};

// Each form's part of find_first, its system calls: collects into *state,
// through room_for_entry, the ordinary files that request matches and that
// may_hand_out lets through. False on failure, and find_first then hands
// out nothing.
bool list_matches(const SearchRequest& request, SearchState* state);

// A new entry of state named by name's first length bytes, counted, its
// other fields for the caller to fill in; none when memory is short.
SearchEntry* add_entry(SearchState* state, const char* name, std::size_t length);

// Lets go of every entry collected so far.
void drop_entries(SearchState* state);

// Whether name matches pattern as a search of the POSIX and in-memory forms
// matches it: "*" any run of characters, "?" one character, both ignoring
// case; as on DOS, a pattern whose rest is a dot and stars ("*.*", "PIC.*")
// also takes a name without any dot.
bool name_matches(const char* pattern, const char* name, bool name_has_dot);

// Whether a search of every system hands out name (length characters): it
// fits name_max and a kept entry, it has no leading blank or tab (which
// every path operation skips, so the name would lead the program to another
// file), and it fits 8.3 where eight_dot_three asks for that.
bool may_hand_out(const char* name, std::size_t length, std::int32_t name_max,
                  bool eight_dot_three);

}  // namespace host

#endif  // PIXVET_PLATFORM_SEARCH_RESULTS_H_
