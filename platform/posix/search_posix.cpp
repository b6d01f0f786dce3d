// (platform/posix/search_posix.cpp)
// Directory search in the POSIX form: the matching ordinary files of one
// directory, taken in one listing (their order and hand-out are every
// system's, platform/search_results.cpp); and the listings the run keeps
// for finding names whatever their case.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/posix/identity_posix.h"
#include "platform/search_results.h"

namespace {

using Entry = host::SearchEntry;
using host::SearchState;

// ---------------------------------------------------------------- listings

// A board names its folders in capitals and keeps them in lower case, so
// every path the program is given meets a listing of each parent folder.
// Listings are kept for the run, and a kept one answers only while its
// folder's change stamps are those it was taken under: any name put in or
// taken out since, by this program or another, moves them. A stamp is only
// as fine as its file system keeps it (whole seconds on some, two on FAT),
// and a change in the same tick as the listing would leave it as it was,
// so a listing is kept only when its folder had not changed for longer
// than that tick before the listing began.
const std::int32_t ListingSlots = 8;
const std::size_t ListingBytesMax = std::size_t(4) << 20;  // beyond, never kept
const std::int64_t FineTickNs = 100 * 1000 * 1000;         // stamps with fractions
const std::int64_t CoarseTickNs = 2000 * 1000 * 1000ll;    // whole-second stamps

struct Listing {
  dev_t device;
  ino_t inode;
  struct timespec modified;  // the folder's stamps when it was listed
  struct timespec changed;
  char* text;             // the names, each zero-terminated
  std::uint32_t* names;   // offsets into text, in byte order; none for a free slot
  std::uint32_t* folded;  // the same ignoring case, equal ones in byte order
  std::int32_t count;
  std::uint32_t last_used;
};

Listing kept[ListingSlots];
std::uint32_t use_count = 0;

void release_listing(Listing* listing) {
  std::free(listing->text);
  std::free(listing->names);  // folded shares its block
  std::memset(listing, 0, sizeof *listing);
}

bool same_stamp(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::int64_t nanoseconds(const struct timespec& t) {
  return std::int64_t(t.tv_sec) * 1000000000ll + t.tv_nsec;
}

// The text of the listing being sorted, for by_text and by_folded: qsort
// takes no context of its own, and the program lists one folder at a time.
const char* sorted_text = nullptr;

const char* listed_name(const char* text, const void* offset) {
  return text + *static_cast<const std::uint32_t*>(offset);
}

int by_text(const void* a, const void* b) {
  return std::strcmp(listed_name(sorted_text, a), listed_name(sorted_text, b));
}

// name against the first length bytes of key, ignoring case: negative,
// zero or positive as name sorts before them, begins with them, or after.
int compare_folded(const char* name, const char* key, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    unsigned char a = std::uint8_t(upper_letter(name[i]));
    unsigned char b = std::uint8_t(upper_letter(key[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

int by_folded(const void* a, const void* b) {
  const char* x = listed_name(sorted_text, a);
  const char* y = listed_name(sorted_text, b);
  // Up to x's end, which sorts first; a shorter y differs before its own.
  for (std::int32_t i = 0;; ++i) {
    unsigned char p = std::uint8_t(upper_letter(x[i]));
    unsigned char q = std::uint8_t(upper_letter(y[i]));
    if (p != q) return p < q ? -1 : 1;
    if (x[i] == '\0') break;
  }
  return std::strcmp(x, y);
}

const char* listed_directory(const char* directory) {
  return directory[0] == '\0' ? "." : directory;
}

// Lists directory anew into *out, every name but "." and "..", sorted;
// *keepable when no change to the folder can have hidden from its stamps
// since. False when it cannot be read or memory is short.
bool take_listing(const char* directory, Listing* out, bool* keepable) {
  std::memset(out, 0, sizeof *out);
  *keepable = false;
  struct timespec began;
  clock_gettime(CLOCK_REALTIME_COARSE, &began);
  DIR* listing = opendir(listed_directory(directory));
  if (listing == nullptr) return false;
  struct stat info;
  bool ok = fstat(dirfd(listing), &info) == 0;
  std::size_t used = 0;
  std::size_t capacity = 0;
  while (ok) {
    struct dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    std::size_t length = std::strlen(name) + 1;
    // The names are found by 32-bit offsets.
    if (used + length > std::size_t(UINT32_MAX)) {
      ok = false;
      break;
    }
    if (used + length > capacity) {
      std::size_t grown = capacity == 0 ? 4096 : capacity * 2;
      while (grown < used + length) grown *= 2;
      char* more = static_cast<char*>(std::realloc(out->text, grown));
      if (more == nullptr) {
        ok = false;
        break;
      }
      out->text = more;
      capacity = grown;
    }
    std::memcpy(out->text + used, name, length);
    used += length;
    ++out->count;
  }
  closedir(listing);
  if (ok && out->count > 0) {
    out->names = static_cast<std::uint32_t*>(
        std::malloc(2 * sizeof(std::uint32_t) * std::size_t(out->count)));
    ok = out->names != nullptr;
    if (ok) out->folded = out->names + out->count;
  }
  if (!ok) {
    release_listing(out);
    return false;
  }
  std::uint32_t next = 0;
  for (std::int32_t i = 0; i < out->count; ++i) {
    out->names[i] = next;
    next += std::uint32_t(std::strlen(out->text + next) + 1);
  }
  sorted_text = out->text;
  if (out->count > 1) {
    std::qsort(out->names, std::size_t(out->count), sizeof(std::uint32_t), by_text);
  }
  if (out->count > 0) {
    std::memcpy(out->folded, out->names, sizeof(std::uint32_t) * std::size_t(out->count));
  }
  if (out->count > 1) {
    std::qsort(out->folded, std::size_t(out->count), sizeof(std::uint32_t), by_folded);
  }
  sorted_text = nullptr;
  out->device = info.st_dev;
  out->inode = info.st_ino;
  out->modified = info.st_mtim;
  out->changed = info.st_ctim;
  std::int64_t tick = info.st_mtim.tv_nsec != 0 ? FineTickNs : CoarseTickNs;
  // The status stamp is compared too (it catches a modification stamp set
  // back), but a change of names always moves the modification stamp.
  *keepable = nanoseconds(info.st_mtim) + tick < nanoseconds(began) &&
              used + 2 * sizeof(std::uint32_t) * std::size_t(out->count) <= ListingBytesMax;
  return true;
}

// Keeps a fresh listing in place of the one least used, or lets it go.
void keep_listing(Listing* fresh, bool keepable) {
  if (!keepable || fresh->names == nullptr) {
    release_listing(fresh);
    return;
  }
  Listing* slot = &kept[0];
  for (Listing& listing : kept) {
    if (listing.names != nullptr && listing.device == fresh->device &&
        listing.inode == fresh->inode) {
      slot = &listing;
      break;
    }
    if (listing.names == nullptr || listing.last_used < slot->last_used) slot = &listing;
  }
  release_listing(slot);
  *slot = *fresh;
  slot->last_used = ++use_count;
  std::memset(fresh, 0, sizeof *fresh);
}

// The kept listing of directory while it still holds; none otherwise.
Listing* kept_listing(const char* directory) {
  struct stat info;
  if (stat(listed_directory(directory), &info) != 0) return nullptr;
  for (Listing& listing : kept) {
    if (listing.names == nullptr || listing.device != info.st_dev || listing.inode != info.st_ino) {
      continue;
    }
    if (!same_stamp(listing.modified, info.st_mtim) || !same_stamp(listing.changed, info.st_ctim)) {
      release_listing(&listing);
      return nullptr;
    }
    listing.last_used = ++use_count;
    return &listing;
  }
  return nullptr;
}

bool same_ignoring_case(const char* a, const char* b, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    if (upper_letter(a[i]) != upper_letter(b[i])) return false;
  }
  return b[length] == '\0';
}

std::int32_t first_folded(const Listing* listing, const char* key, std::int32_t length) {
  std::int32_t low = 0;
  std::int32_t high = listing->count;
  while (low < high) {
    std::int32_t middle = low + (high - low) / 2;
    if (compare_folded(listing->text + listing->folded[middle], key, length) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The first name of listing in byte order equal to component but for
// case, or none.
const char* first_spelling(const Listing* listing, const char* component, std::int32_t length) {
  for (std::int32_t i = first_folded(listing, component, length); i < listing->count; ++i) {
    const char* name = listing->text + listing->folded[i];
    if (compare_folded(name, component, length) != 0) break;
    if (same_ignoring_case(component, name, length)) return name;
  }
  return nullptr;
}

// The exact name of component in listing, else its first spelling there
// that is the same ignoring case; false when it holds neither.
bool spell_from(const Listing* listing, const char* component, std::int32_t length, char* found) {
  std::memcpy(found, component, size_t(length));
  found[length] = '\0';
  // The exact name first, as on disk.
  std::int32_t low = 0;
  std::int32_t high = listing->count;
  while (low < high) {
    std::int32_t middle = low + (high - low) / 2;
    int order = std::strcmp(listing->text + listing->names[middle], found);
    if (order == 0) return true;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const char* spelling = first_spelling(listing, component, length);
  if (spelling == nullptr) return false;
  std::memcpy(found, spelling, size_t(length) + 1);
  return true;
}

// ---------------------------------------------------------------- search

// What collecting the matches from a listing came to.
enum Collected { CollectedAll, EntryMissing, CollectFailed };

// Collects the matches of pattern among the names of listing, in directory.
// A name no longer there is passed over, or with strict ends the collecting.
Collected collect_matches(const char* directory, const Listing* listing, const char* pattern,
                          std::int32_t name_max, bool eight_dot_three, bool strict,
                          SearchState* state) {
  int folder = open(listed_directory(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return CollectFailed;
  struct statvfs volume;
  bool read_only_volume = fstatvfs(folder, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
  struct statfs kind;
  bool numbers_kept = fstatfs(folder, &kind) != 0 || host::keeps_numbers(kind);
  Collected outcome = CollectedAll;
  // A pattern without wildcards matches only names that begin with it,
  // ignoring case, but for a last dot that a name without one need not
  // have: those lie together in the folded order.
  std::int32_t from = 0;
  std::int32_t key = 0;
  if (std::strpbrk(pattern, "*?") == nullptr) {
    key = std::int32_t(std::strlen(pattern));
    if (key > 0 && pattern[key - 1] == '.') --key;
    from = first_folded(listing, pattern, key);
  }
  for (std::int32_t i = from; i < listing->count && outcome == CollectedAll; ++i) {
    const char* name = listing->text + (key > 0 ? listing->folded[i] : listing->names[i]);
    if (key > 0 && compare_folded(name, pattern, key) != 0) break;
    size_t length = std::strlen(name);
    // Dot-files are the host's hidden files.
    if (name[0] == '.' || !host::may_hand_out(name, length, name_max, eight_dot_three)) continue;
    // A name the program could not give back as a path ("a\\b", "C:X")
    // would lead it to another file. Other control characters are names like
    // any: such an upload is checked, and the reports show them in caret form.
    if (std::strpbrk(name, "\\:") != nullptr) continue;
    if (!host::name_matches(pattern, name, std::strchr(name, '.') != nullptr)) continue;
    struct stat info;
    // Not following links: only files that really are in this directory.
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (strict) outcome = EntryMissing;
      continue;
    }
    if (!S_ISREG(info.st_mode)) continue;
    Entry* entry = host::add_entry(state, name, length);
    if (entry == nullptr) {
      outcome = CollectFailed;
      break;
    }
    host::identity_of(info, numbers_kept, &entry->id);
    entry->size = info.st_size > off_t(UINT32_MAX) ? UINT32_MAX : std::uint32_t(info.st_size);
    entry->attributes = ArchiveAttribute;
    if ((info.st_mode & S_IWUSR) == 0 || read_only_volume) entry->attributes |= ReadOnlyAttribute;
    host::pack_stamp(std::int64_t(info.st_mtime), &entry->write_date, &entry->write_time);
  }
  close(folder);
  return outcome;
}

}  // namespace

namespace host {

// A pattern without wildcards, as a list file names each upload, is
// answered from the kept listing when that holds a match still there; any
// other answer, a miss above all, comes from a fresh listing, which is kept.
bool list_matches(const SearchRequest& request, SearchState* state) {
  char directory[HostPathMax + 1];
  if (request.here) {
    std::memcpy(directory, ".", 2);
  } else if (resolve_path(request.directory, request.max_path, directory, sizeof directory, nullptr,
                          0) != 0) {
    return false;
  }
  if (std::strpbrk(request.pattern, "*?") == nullptr) {
    const Listing* listing = kept_listing(directory);
    if (listing != nullptr &&
        collect_matches(directory, listing, request.pattern, request.name_max,
                        request.eight_dot_three, true, state) == CollectedAll &&
        state->count > 0) {
      return true;
    }
    drop_entries(state);
  }
  Listing fresh;
  bool keepable = false;
  if (!take_listing(directory, &fresh, &keepable)) return false;
  bool ok = collect_matches(directory, &fresh, request.pattern, request.name_max,
                            request.eight_dot_three, false, state) != CollectFailed;
  keep_listing(&fresh, keepable);
  return ok;
}

bool find_listed(const char* directory, const char* component, std::int32_t length, char* found) {
  const Listing* listing = kept_listing(directory);
  return listing != nullptr && spell_from(listing, component, length, found);
}

bool find_spelling(const char* directory, const char* component, std::int32_t length, char* found) {
  Listing listing;
  bool keepable = false;
  if (!take_listing(directory, &listing, &keepable)) return false;
  bool spelled = spell_from(&listing, component, length, found);
  keep_listing(&listing, keepable);
  return spelled;
}

void forget_listing(const char* host_path) {
  char directory[HostPathMax + 1];
  const char* slash = std::strrchr(host_path, '/');
  std::size_t length = slash == nullptr ? 0 : (slash == host_path ? 1 : size_t(slash - host_path));
  if (length > HostPathMax) length = HostPathMax;
  std::memcpy(directory, host_path, length);
  directory[length] = '\0';
  struct stat info;
  bool known = stat(listed_directory(directory), &info) == 0;
  for (Listing& listing : kept) {
    // A folder that cannot be told takes every listing with it.
    if (!known || (listing.device == info.st_dev && listing.inode == info.st_ino)) {
      release_listing(&listing);
    }
  }
}

}  // namespace host
