// (platform/posix/path_posix.cpp)
// Program paths on the host: drive letters dropped, both separators, names
// found case-insensitively but kept as spelled on disk; and the file
// services that take a path (attribute test, rename, delete, directories).
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/posix/identity_posix.h"

namespace {

// Appends length bytes of text; false when they do not fit.
bool append(char* buffer, std::int32_t size, std::int32_t* used, const char* text, size_t length) {
  if (buffer == nullptr) return true;
  if (std::int64_t(*used) + std::int64_t(length) >= size) return false;
  std::memcpy(buffer + *used, text, length);
  *used += std::int32_t(length);
  buffer[*used] = '\0';
  return true;
}

// How a component that exists is spelled: as given, once the system finds
// it so, or as the directory lists it. A file system that ignores case (FAT,
// as Linux mounts it) finds a name in any spelling; only a listing then
// tells the one on disk.
enum class Spelling { Found, Listed };

// Whether the file system also finds something at path with its last
// length bytes in the other case, as one that ignores case does: one status
// call, where a listing of a folder of 100,000 names would cost the whole
// folder. A name without letters is spelled as given. The numbers of the
// two cannot tell (a FUSE driver numbers each spelling it is asked for), so
// a twin of another case on a system that tells case apart answers true
// too, and the listing then finds the exact name first.
bool found_in_other_case(const char* path, size_t length) {
  char other[host::HostPathMax + 1];
  const size_t total = std::strlen(path);
  if (total >= sizeof other || length > total) return false;
  std::memcpy(other, path, total + 1);
  bool swapped = false;
  for (size_t i = total - length; i < total; ++i) {
    const char c = other[i];
    if (c >= 'a' && c <= 'z') {
      other[i] = char(c - 'a' + 'A');
      swapped = true;
    } else if (c >= 'A' && c <= 'Z') {
      other[i] = char(c - 'A' + 'a');
      swapped = true;
    }
  }
  struct stat info;
  return swapped && lstat(other, &info) == 0;
}

// Looks up the component (length bytes) in directory: the exact name when it
// exists, else the first case-insensitive match in byte order (a work name
// only exactly). Copies the spelling found into found (length + 1 bytes);
// false when there is none.
bool find_component(const char* directory, const char* component, size_t length, char* found,
                    bool fresh, Spelling spelling) {
  const bool own = is_work_name(component, std::int32_t(length), false);
  if (!fresh && !own && host::find_listed(directory, component, std::int32_t(length), found)) {
    return true;
  }
  char exact[host::HostPathMax + 1];
  int made =
      snprintf(exact, sizeof exact, "%s%s%.*s", directory,
               directory[0] != '\0' && directory[std::strlen(directory) - 1] != '/' ? "/" : "",
               int(length), component);
  if (made < 0 || size_t(made) >= sizeof exact) return false;
  struct stat info;
  std::memcpy(found, component, length);
  found[length] = '\0';
  const char* given = directory[0] == '\0' ? found : exact;
  if (lstat(given, &info) == 0) {
    if (spelling == Spelling::Listed && !own && found_in_other_case(given, length) &&
        !host::find_spelling(directory, component, std::int32_t(length), found)) {
      // Not listed after all: as given, since the system found it so.
      std::memcpy(found, component, length);
      found[length] = '\0';
    }
    return true;
  }
  if (own) return false;
  return host::find_spelling(directory, component, std::int32_t(length), found);
}

// Path without its leading blanks.
const char* skip_blanks(const char* path) {
  while (*path == ' ' || *path == '\t') ++path;
  return path;
}

bool same_node(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves the file at new_host over target_host, which must still be the
// file checked before (expected): the new file took time to reach the disk,
// and another may have been put in the name's place meanwhile. The names
// are exchanged in one step and what came out is looked at; anything but
// the expected file is put back. Without exchanges, the check comes just
// before a plain rename. True when the new file stands under the name.
bool move_over(const char* new_host, const char* target_host, const struct stat& expected) {
  struct stat out;
  if (renameat2(AT_FDCWD, new_host, AT_FDCWD, target_host, RENAME_EXCHANGE) == 0) {
    if (lstat(new_host, &out) == 0 && same_node(out, expected)) {
      // The old file, under the work file's name now; a failure here leaves
      // only a stale work file.
      unlink(new_host);
      return true;
    }
    renameat2(AT_FDCWD, new_host, AT_FDCWD, target_host, RENAME_EXCHANGE);
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (lstat(target_host, &out) != 0 || !same_node(out, expected)) return false;
  return rename(new_host, target_host) == 0;
}

// ---------------------------------------------------------------- folders

// A path's folders are the same from file to file of a run ("BBS\UPLOAD\"
// before every upload's name), and looking each one up costs a status call
// per component and a listing of its parent. So the run keeps what each
// folder part of a path came to: used while the folder it names is still
// there (the file looked up in it shows that, else one status call of the
// folder), a relative one only from the same current folder. A folder
// removed since, or moved, is looked up anew; a folder of another case put
// beside one of its components since is not seen (the program never makes
// folders).
const std::int32_t FolderSlots = 16;
const std::int32_t FolderTextMax = 260;  // the longest folder part kept, either build
const std::int32_t SpelledMax = 2 * FolderTextMax;

struct ResolvedFolder {
  bool relative;
  dev_t from_device;  // the current folder of a relative one
  ino_t from_inode;
  char given[FolderTextMax + 1];  // the folder part as given, drive letter not included
  char host[SpelledMax + 1];
  char spelled[SpelledMax + 1];  // in the same form, each component as on disk
  std::uint32_t last_used;       // 0: a free slot
};

ResolvedFolder folders[FolderSlots];
std::uint32_t folder_uses = 0;

// The kept folder for given (length bytes), from the current folder here
// when relative; none when there is none.
ResolvedFolder* kept_folder(const char* given, size_t length, bool relative,
                            const struct stat& here) {
  for (ResolvedFolder& folder : folders) {
    if (folder.last_used == 0 || folder.relative != relative) continue;
    if (relative && (folder.from_device != here.st_dev || folder.from_inode != here.st_ino)) {
      continue;
    }
    if (std::strncmp(folder.given, given, length) != 0 || folder.given[length] != '\0') continue;
    folder.last_used = ++folder_uses;
    return &folder;
  }
  return nullptr;
}

void keep_folder(const char* given, size_t length, bool relative, const struct stat& here,
                 const char* host_path, std::int32_t host_used, const char* spelled,
                 std::int32_t spelled_used) {
  if (length > size_t(FolderTextMax) || host_used > SpelledMax || spelled_used > SpelledMax) {
    return;
  }
  ResolvedFolder* slot = &folders[0];
  for (ResolvedFolder& folder : folders) {
    if (folder.last_used < slot->last_used) slot = &folder;
  }
  slot->relative = relative;
  slot->from_device = here.st_dev;
  slot->from_inode = here.st_ino;
  std::memcpy(slot->given, given, length);
  slot->given[length] = '\0';
  std::memcpy(slot->host, host_path, size_t(host_used));
  slot->host[host_used] = '\0';
  std::memcpy(slot->spelled, spelled, size_t(spelled_used));
  slot->spelled[spelled_used] = '\0';
  slot->last_used = ++folder_uses;
}

// ---------------------------------------------------------------- paths

// How resolve may use the kept folders.
enum class Folders { Kept, Fresh };

Int resolve(const char* path, std::int32_t max_path, char* host_path, std::int32_t host_size,
            char* same_form, std::int32_t same_form_size, bool fresh, Folders use = Folders::Kept,
            Spelling spell = Spelling::Found) {
  using host::HostPathMax;
  if (path == nullptr || host_path == nullptr || host_size <= 1) return -1;
  size_t length = strnlen(path, size_t(max_path) + 1);
  if (length == 0 || length > size_t(max_path)) return -1;
  std::int32_t host_used = 0;
  std::int32_t same_used = 0;
  host_path[0] = '\0';
  // The same form is made in any case, since a kept folder keeps it.
  char own_form[HostPathMax + 1];
  if (same_form == nullptr) {
    same_form = own_form;
    same_form_size = sizeof own_form;
  }
  if (same_form_size <= 0) return -1;
  same_form[0] = '\0';

  const char* p = path;
  // The host has one drive; a leading "C:" names it.
  if (p[0] != '\0' && p[1] == ':') {
    if (!append(same_form, same_form_size, &same_used, p, 2)) return -1;
    p += 2;
  }
  const char* given = p;
  size_t folder_length = 0;
  for (size_t i = 0; given[i] != '\0'; ++i) {
    if (is_separator(given[i])) folder_length = i + 1;
  }
  const bool relative = !is_separator(*given);
  struct stat here = {};
  bool keeping = folder_length > 0 && (!relative || stat(".", &here) == 0);
  ResolvedFolder* kept = keeping && !fresh && use == Folders::Kept
                             ? kept_folder(given, folder_length, relative, here)
                             : nullptr;
  if (kept != nullptr) {
    const size_t host_length = std::strlen(kept->host);
    const size_t spelled_length = std::strlen(kept->spelled);
    if (!append(host_path, host_size, &host_used, kept->host, host_length) ||
        !append(same_form, same_form_size, &same_used, kept->spelled, spelled_length)) {
      return -1;
    }
    p = given + folder_length;
    keeping = false;
  } else if (is_separator(*p) && !append(host_path, host_size, &host_used, "/", 1)) {
    return -1;
  }

  bool resolving = true;  // every component so far exists on disk
  bool found_last = false;
  const std::int32_t same_start = same_used;
  char found[HostPathMax + 1];
  for (;;) {
    if (keeping && p == given + folder_length) {
      if (resolving) {
        keep_folder(given, folder_length, relative, here, host_path, host_used,
                    same_form + same_start, same_used - same_start);
      }
      keeping = false;
    }
    if (*p == '\0') break;
    if (is_separator(*p)) {
      if (!append(same_form, same_form_size, &same_used, p, 1)) return -1;
      ++p;
      continue;
    }
    size_t part = 0;
    while (p[part] != '\0' && !is_separator(p[part])) ++part;
    const char* spelling = p;
    bool dots = (part == 1 && p[0] == '.') || (part == 2 && p[0] == '.' && p[1] == '.');
    found_last = false;
    if (resolving && !dots) {
      if (find_component(host_path, p, part, found, fresh, spell)) {
        spelling = found;
        found_last = true;
      } else {
        resolving = false;
      }
    }
    if (host_used > 0 && host_path[host_used - 1] != '/' &&
        !append(host_path, host_size, &host_used, "/", 1)) {
      return -1;
    }
    if (!append(host_path, host_size, &host_used, spelling, part) ||
        !append(same_form, same_form_size, &same_used, spelling, part)) {
      return -1;
    }
    p += part;
  }
  // A kept folder that nothing was found in may be gone: looked at once,
  // and looked up anew when it is no folder now.
  if (kept != nullptr && !found_last) {
    struct stat info;
    if (stat(kept->host, &info) != 0 || !S_ISDIR(info.st_mode)) {
      kept->last_used = 0;
      return resolve(path, max_path, host_path, host_size, same_form, same_form_size, fresh,
                     Folders::Fresh, spell);
    }
  }
  // "NAME\" names a directory, as the host will then insist.
  if (is_separator(path[length - 1]) && host_used > 0 && host_path[host_used - 1] != '/' &&
      !append(host_path, host_size, &host_used, "/", 1)) {
    return -1;
  }
  if (host_used == 0 && !append(host_path, host_size, &host_used, ".", 1)) return -1;
  return 0;
}

}  // namespace

namespace host {

Int resolve_path(const char* path, std::int32_t max_path, char* host_path, std::int32_t host_size,
                 char* same_form, std::int32_t same_form_size) {
  return resolve(path, max_path, host_path, host_size, same_form, same_form_size, false);
}

Int resolve_path_fresh(const char* path, std::int32_t max_path, char* host_path,
                       std::int32_t host_size, char* same_form, std::int32_t same_form_size) {
  return resolve(path, max_path, host_path, host_size, same_form, same_form_size, true);
}

Int test_writable(const char* path, std::int32_t max_path) {
  char host_path[HostPathMax + 1];
  if (path == nullptr) return -1;
  if (resolve_path(skip_blanks(path), max_path, host_path, sizeof host_path, nullptr, 0) != 0) {
    return -1;
  }
  struct stat info;
  if (stat(host_path, &info) != 0 || (info.st_mode & S_IWUSR) == 0) return -1;
  // A read-only mount makes every file on it read-only.
  struct statvfs volume;
  if (statvfs(host_path, &volume) != 0 || (volume.f_flag & ST_RDONLY) != 0) return -1;
  return 0;
}

Int rename_file(const char* old_path, const char* new_path, std::int32_t max_path) {
  char old_host[HostPathMax + 1];
  char new_host[HostPathMax + 1];
  if (old_path == nullptr || new_path == nullptr) return -1;
  if (resolve_path(skip_blanks(old_path), max_path, old_host, sizeof old_host, nullptr, 0) != 0 ||
      resolve_path(skip_blanks(new_path), max_path, new_host, sizeof new_host, nullptr, 0) != 0) {
    return -1;
  }
  // The new name resolved to whatever exists under any spelling of it, so
  // a differently cased twin counts as existing too.
  struct stat info;
  if (lstat(new_host, &info) == 0 || lstat(old_host, &info) != 0) return -1;
  // DOS renames files only; a device, link or directory stays where it is.
  if (!S_ISREG(info.st_mode)) return -1;
  if (injected_fault(FileOperation::Rename)) return -1;
  Int result = -1;
  if (renameat2(AT_FDCWD, old_host, AT_FDCWD, new_host, RENAME_NOREPLACE) == 0) {
    result = 0;
  } else if (errno == EINVAL || errno == ENOSYS) {
    // A file system without no-replace renames: checked above, then plain.
    result = rename(old_host, new_host) == 0 ? 0 : -1;
  }
  forget_listing(old_host);
  forget_listing(new_host);
  return result;
}

Int delete_file(const char* path, std::int32_t max_path) {
  char host_path[HostPathMax + 1];
  if (path == nullptr) return -1;
  if (resolve_path(skip_blanks(path), max_path, host_path, sizeof host_path, nullptr, 0) != 0) {
    return -1;
  }
  struct stat info;
  // Only files are deleted; a device or link named like one stays.
  if (lstat(host_path, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  // DOS refuses to delete a read-only file.
  if ((info.st_mode & S_IWUSR) == 0) return -1;
  if (injected_fault(FileOperation::Delete)) return -1;
  Int result = unlink(host_path) == 0 ? 0 : -1;
  forget_listing(host_path);
  return result;
}

namespace {

// Gives the new file on fd the access rights of target. A file system that
// keeps no permission bits (FAT: every file shows the mount's mode) refuses
// the copy; what it keeps of them, the read-only attribute, the new file
// beside the target has as well, and nothing is lost.
bool copy_rights(int fd, const struct stat& fresh, const struct stat& target) {
  if (!injected_fault(FileOperation::CopyRights) && fchmod(fd, target.st_mode & 07777) == 0) {
    return true;
  }
  bool no_bits = errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM;
  return no_bits && (fresh.st_mode & S_IWUSR) == (target.st_mode & S_IWUSR);
}

}  // namespace

Int replace_file(const char* new_path, const char* target_path, int held_fd,
                 std::int32_t max_path) {
  char new_host[HostPathMax + 1];
  char target_host[HostPathMax + 1];
  if (new_path == nullptr || target_path == nullptr) return -1;
  if (resolve_path(skip_blanks(new_path), max_path, new_host, sizeof new_host, nullptr, 0) != 0 ||
      resolve_path(skip_blanks(target_path), max_path, target_host, sizeof target_host, nullptr,
                   0) != 0) {
    return -1;
  }
  struct stat fresh;
  struct stat target;
  if (lstat(new_host, &fresh) != 0 || !S_ISREG(fresh.st_mode)) return -1;
  if (lstat(target_host, &target) != 0 || !S_ISREG(target.st_mode)) return -1;
  if (same_node(fresh, target)) return -1;
  // The name must still stand for the file the caller holds, not for a
  // twin of another spelling or a file put there since.
  if (held_fd >= 0) {
    struct stat held;
    if (fstat(held_fd, &held) != 0 || !same_node(held, target)) return -1;
  }
  if (injected_fault(FileOperation::Replace)) return -1;
  int fd = open(new_host, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !same_node(opened, fresh)) {
    close(fd);
    return -1;
  }
  // Owner first: a change of owner clears the set-user and set-group bits.
  bool ok = true;
  bool given = false;
  // Only root can give a file away; anyone else's new file is already theirs.
  if (geteuid() == 0 && (fresh.st_uid != target.st_uid || fresh.st_gid != target.st_gid)) {
    ok = fchown(fd, target.st_uid, target.st_gid) == 0;
    given = ok;
  }
  if (ok) ok = copy_rights(fd, fresh, target);
  if (ok && injected_fault(FileOperation::Sync)) ok = false;
  if (ok && fsync(fd) != 0) ok = false;
  if (ok) {
    ok = move_over(new_host, target_host, target);
    forget_listing(new_host);
    forget_listing(target_host);
  }
  if (!ok) {
    // The new file goes back to being the caller's work file as it was.
    if (given) {
      int ignored = fchown(fd, fresh.st_uid, fresh.st_gid);
      (void)ignored;
    }
    fchmod(fd, fresh.st_mode & 07777);
    close(fd);
    return -1;
  }
  close(fd);
  // The rename itself reaches the disk with its directory.
  char directory[HostPathMax + 1];
  std::memcpy(directory, target_host, std::strlen(target_host) + 1);
  char* slash = std::strrchr(directory, '/');
  if (slash == nullptr) {
    std::memcpy(directory, ".", 2);
  } else if (slash == directory) {
    directory[1] = '\0';
  } else {
    *slash = '\0';
  }
  int directory_fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd >= 0) {
    fsync(directory_fd);
    close(directory_fd);
  }
  return 0;
}

Int path_file_id(const char* path, FileId* id, std::int32_t max_path) {
  char host_path[HostPathMax + 1];
  if (path == nullptr || id == nullptr) return -1;
  if (resolve_path(skip_blanks(path), max_path, host_path, sizeof host_path, nullptr, 0) != 0) {
    return -1;
  }
  struct stat info;
  if (stat(host_path, &info) != 0) return -1;
  identity_of(info, numbers_kept(info, host_path, -1), id);
  return 0;
}

Int true_name(const char* path, char* buffer, std::int32_t size, std::int32_t max_path) {
  if (path == nullptr || buffer == nullptr || size <= 0) return -1;
  char host_path[HostPathMax + 1];
  char spelled[HostPathMax + 1];
  // Every component from a listing: a kept folder may hold a spelling that
  // a file system ignoring case found as it was given.
  if (resolve(skip_blanks(path), max_path, host_path, sizeof host_path, spelled, sizeof spelled,
              false, Folders::Fresh, Spelling::Listed) != 0) {
    return -1;
  }
  size_t length = std::strlen(spelled);
  if (length >= size_t(size)) return -1;
  std::memcpy(buffer, spelled, length + 1);
  return 0;
}

Int get_current_directory(char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return -1;
  if (getcwd(buffer, size_t(size)) == nullptr) {
    buffer[0] = '\0';
    return -1;
  }
  return 0;
}

Int set_current_directory(const char* path, std::int32_t max_path) {
  char host_path[HostPathMax + 1];
  if (path == nullptr) return -1;
  path = skip_blanks(path);
  // "C:" alone names the current directory of the one drive.
  if (path[0] != '\0' && path[1] == ':' && path[2] == '\0') return 0;
  if (resolve_path(path, max_path, host_path, sizeof host_path, nullptr, 0) != 0) return -1;
  if (injected_fault(FileOperation::ChangeDirectory)) return -1;
  return chdir(host_path) == 0 ? 0 : -1;
}

Int program_path(char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return -1;
  char link[HostPathMax + 1];
  ssize_t length = readlink("/proc/self/exe", link, sizeof link - 1);
  if (length <= 0 || length >= ssize_t(size)) return -1;
  std::memcpy(buffer, link, size_t(length));
  buffer[length] = '\0';
  return 0;
}

// A POSIX system opens whatever name it lists.
bool openable_name(const char*) { return true; }

// The bytes given are the names.
char** program_arguments(int, char** argv) { return argv; }

}  // namespace host
