// (tests/support/memory_host.cpp)
// The platform's system calls (platform/host.h) over one volume in memory:
// what platform/posix does with open, pread, rename and opendir, done on a
// tree of nodes, so that a whole run costs no system call. The rules are the
// host form's: sharing refused between opens as DOS refuses it, read-only
// files kept, names found ignoring case, a replace that moves one name in
// one step, stamps in the packed form. Local time is UTC here.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/search_results.h"
#include "tests/support/memory_volume.h"

namespace {

const std::uint64_t VolumeNumber = 0x4D454D;
const host::FileHandle InputHandle = 0;
const host::FileHandle ConsoleHandle = 1;
const host::FileHandle ErrorHandle = 2;
const host::FileHandle FirstHandle = 3;

struct Node {
  bool directory = false;
  bool read_only = false;
  std::uint64_t number = 0;
  std::int64_t modified = 0;
  std::string bytes;
  std::map<std::string, std::shared_ptr<Node>, std::less<>> children;  // byte order
  Node* parent = nullptr;                                              // folders only
  // The opens holding each access and denial (platform/posix/share_posix.cpp).
  std::int32_t readers = 0;
  std::int32_t writers = 0;
  std::int32_t read_deniers = 0;
  std::int32_t write_deniers = 0;
};

struct OpenFile {
  std::shared_ptr<Node> node;  // none for a free slot
  bool reads = false;
  bool writes = false;
  bool denies_read = false;
  bool denies_write = false;
  std::int64_t position = 0;
};

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t of_era = year - era * 400;
  const std::int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t days = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  return era * 146097 + days - 719468;
}

struct Civil {
  std::int64_t year;
  std::int32_t month, day, hour, minute, second, weekday;
};

Civil civil_from_seconds(std::int64_t seconds) {
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t rest = seconds - days * 86400;
  Civil c;
  c.hour = std::int32_t(rest / 3600);
  c.minute = std::int32_t(rest / 60 % 60);
  c.second = std::int32_t(rest % 60);
  c.weekday = std::int32_t(((days % 7) + 11) % 7);  // 1 January 1970 was a Thursday
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const std::int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * of_year + 2) / 153;
  c.day = std::int32_t(of_year - (153 * mp + 2) / 5 + 1);
  c.month = std::int32_t(mp < 10 ? mp + 3 : mp - 9);
  c.year = year_of_era + era * 400 + (c.month <= 2);
  return c;
}

const std::int64_t StartClock = days_from_civil(2024, 3, 7) * 86400 + 14 * 3600 + 5 * 60 + 8;

struct Volume {
  std::shared_ptr<Node> root;
  Node* current = nullptr;
  std::vector<OpenFile> opens;
  std::string console;
  std::string error;
  std::string input;
  std::size_t input_read = 0;
  std::string program = "/pixvet/PIXVET.EXE";
  std::uint64_t next_number = 1;
  bool renumbering = false;  // numbers as FAT does: anew on every read-in
  std::int64_t clock = StartClock;
  std::int64_t clock_milliseconds = 0;

  Volume() { reset(); }
  void reset() {
    opens.clear();
    root = std::make_shared<Node>();
    root->directory = true;
    root->number = next_number++;
    root->parent = root.get();
    current = root.get();
    console.clear();
    error.clear();
    input.clear();
    input_read = 0;
    clock = StartClock;
    clock_milliseconds = 0;
    renumbering = false;
  }
};

Volume& volume() {
  static Volume* the = new Volume;  // never destroyed: exit handlers may still close files
  return *the;
}

std::shared_ptr<Node> new_node(bool directory, Node* parent) {
  auto node = std::make_shared<Node>();
  node->directory = directory;
  node->number = volume().next_number++;
  node->modified = volume().clock;
  node->parent = directory ? parent : nullptr;
  return node;
}

bool held_open(const Node* node) {
  for (const OpenFile& open : volume().opens) {
    if (open.node.get() == node) return true;
  }
  return false;
}

// A renumbering volume stands for FAT under a system that has let go of
// every file nobody holds open: such a file comes back with a new number
// each time it is looked at or opened.
void read_in(Node* node) {
  Volume& v = volume();
  if (v.renumbering && !held_open(node)) node->number = v.next_number++;
}

void identity_of(Node& node, FileId* id) {
  read_in(&node);
  id->volume = VolumeNumber;
  id->number = node.number;
  id->unnumbered = volume().renumbering;
  id->size = node.bytes.size();
  id->modified_seconds = node.modified;
  id->modified_nanoseconds = 0;
}

const char* skip_blanks(const char* path) {
  while (*path == ' ' || *path == '\t') ++path;
  return path;
}

// The entry of folder equal to component ignoring case, the first in byte
// order; none without one.
const std::shared_ptr<Node>* spelled_child(Node* folder, const char* component, std::size_t length,
                                           const char** spelling) {
  if (folder == nullptr || !folder->directory) return nullptr;
  auto exact = folder->children.find(std::string_view(component, length));
  if (exact != folder->children.end()) {
    *spelling = exact->first.c_str();
    return &exact->second;
  }
  for (auto& entry : folder->children) {
    if (entry.first.size() != length) continue;
    bool same = true;
    for (std::size_t i = 0; i < length && same; ++i) {
      same = upper_letter(entry.first[i]) == upper_letter(component[i]);
    }
    if (same) {
      *spelling = entry.first.c_str();
      return &entry.second;
    }
  }
  return nullptr;
}

// The node that a host path names exactly, "." and ".." taken as they come;
// none when it is missing, or when the path ends in a separator and names
// no folder. With parent, the folder that holds the last component and the
// component itself instead, for a name to be made or moved.
std::shared_ptr<Node> walk(const char* path, Node** parent = nullptr, std::string* last = nullptr) {
  Volume& v = volume();
  Node* at = path[0] == '/' ? v.root.get() : v.current;
  std::shared_ptr<Node> node = at == v.root.get() ? v.root : nullptr;
  const bool folder_only = path[0] != '\0' && path[std::strlen(path) - 1] == '/';
  // The components are taken where they stand in the path: a walk is made
  // for every name the program opens, and it makes no copies.
  for (const char* p = path;;) {
    while (*p == '/') ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && *p != '/') ++p;
    const std::string_view part(start, std::size_t(p - start));
    const char* rest = p;
    while (*rest == '/') ++rest;
    const bool final = *rest == '\0';
    if (final && parent != nullptr && part != "." && part != "..") {
      if (!at->directory) return nullptr;
      *parent = at;
      last->assign(part);
      auto found = at->children.find(part);
      return found == at->children.end() ? nullptr : found->second;
    }
    if (!at->directory) return nullptr;
    if (part == ".") continue;
    if (part == "..") {
      at = at->parent;
      node = nullptr;
      continue;
    }
    auto found = at->children.find(part);
    if (found == at->children.end()) return nullptr;
    node = found->second;
    at = node.get();
  }
  if (parent != nullptr) return nullptr;  // no last component to make
  if (node == nullptr) {
    // Reached through "." or "..": a folder, which only its parent holds.
    if (at == v.root.get()) return v.root;
    for (auto& entry : at->parent->children) {
      if (entry.second.get() == at) node = entry.second;
    }
  }
  if (folder_only && node != nullptr && !node->directory) return nullptr;
  return node;
}

bool append(char* buffer, std::int32_t size, std::int32_t* used, const char* text,
            std::size_t length) {
  if (buffer == nullptr) return true;
  if (std::int64_t(*used) + std::int64_t(length) >= size) return false;
  std::memcpy(buffer + *used, text, length);
  *used += std::int32_t(length);
  buffer[*used] = '\0';
  return true;
}

// The host form's rule (platform/posix/path_posix.cpp) walked down the
// tree: the drive dropped, both separators taken, each existing component
// spelled as its folder holds it, "." and ".." as given.
Int resolve(const char* path, std::int32_t max_path, char* host_path, std::int32_t host_size,
            char* same_form, std::int32_t same_form_size) {
  if (path == nullptr || host_path == nullptr || host_size <= 1) return -1;
  std::size_t length = strnlen(path, std::size_t(max_path) + 1);
  if (length == 0 || length > std::size_t(max_path)) return -1;
  std::int32_t host_used = 0;
  std::int32_t same_used = 0;
  host_path[0] = '\0';
  if (same_form != nullptr) {
    if (same_form_size <= 0) return -1;
    same_form[0] = '\0';
  }
  const char* p = path;
  if (p[0] != '\0' && p[1] == ':') {
    if (!append(same_form, same_form_size, &same_used, p, 2)) return -1;
    p += 2;
  }
  Node* at = volume().current;  // none once a component is missing
  if (is_separator(*p)) {
    if (!append(host_path, host_size, &host_used, "/", 1)) return -1;
    at = volume().root.get();
  }
  while (*p != '\0') {
    if (is_separator(*p)) {
      if (!append(same_form, same_form_size, &same_used, p, 1)) return -1;
      ++p;
      continue;
    }
    std::size_t part = 0;
    while (p[part] != '\0' && !is_separator(p[part])) ++part;
    const char* spelling = p;
    const bool dot = part == 1 && p[0] == '.';
    const bool dots = part == 2 && p[0] == '.' && p[1] == '.';
    if (at != nullptr && dots) {
      at = at->directory ? at->parent : nullptr;
    } else if (at != nullptr && !dot) {
      const std::shared_ptr<Node>* child = spelled_child(at, p, part, &spelling);
      at = child != nullptr ? child->get() : nullptr;
      if (child == nullptr) spelling = p;
    }
    if ((host_used > 0 && host_path[host_used - 1] != '/' &&
         !append(host_path, host_size, &host_used, "/", 1)) ||
        !append(host_path, host_size, &host_used, spelling, part) ||
        !append(same_form, same_form_size, &same_used, spelling, part)) {
      return -1;
    }
    p += part;
  }
  // "NAME\" names a folder.
  if (is_separator(path[length - 1]) && host_used > 0 && host_path[host_used - 1] != '/' &&
      !append(host_path, host_size, &host_used, "/", 1)) {
    return -1;
  }
  if (host_used == 0 && !append(host_path, host_size, &host_used, ".", 1)) return -1;
  return 0;
}

// The node a program path names; none when it does not resolve or is missing.
std::shared_ptr<Node> program_node(const char* path, std::int32_t max_path, char* host_path) {
  if (path == nullptr) return nullptr;
  if (resolve(skip_blanks(path), max_path, host_path, host::HostPathMax + 1, nullptr, 0) != 0) {
    return nullptr;
  }
  return walk(host_path);
}

OpenFile* open_of(host::FileHandle file) {
  std::vector<OpenFile>& opens = volume().opens;
  if (file < FirstHandle || std::size_t(file - FirstHandle) >= opens.size()) return nullptr;
  OpenFile* open = &opens[std::size_t(file - FirstHandle)];
  return open->node != nullptr ? open : nullptr;
}

// Whether a new open with these accesses and denials may join the file's.
bool may_share(const Node& node, bool reads, bool writes, bool deny_read, bool deny_write) {
  return !(reads && node.read_deniers > 0) && !(writes && node.write_deniers > 0) &&
         !(deny_read && node.readers > 0) && !(deny_write && node.writers > 0);
}

void hold(OpenFile* open, std::int32_t step) {
  Node& node = *open->node;
  if (open->reads) node.readers += step;
  if (open->writes) node.writers += step;
  if (open->denies_read) node.read_deniers += step;
  if (open->denies_write) node.write_deniers += step;
}

void touch(Node* node) { node->modified = volume().clock; }

// Takes the entry out of its folder; false when it is not there.
bool unlink_entry(Node* parent, const std::string& name) {
  if (parent->children.erase(name) == 0) return false;
  touch(parent);
  return true;
}

}  // namespace

namespace host {

FileHandle open_file(const char* path, const OpenRule& rule, ShareMode share, std::int32_t max_path,
                     bool* sequential) {
  char host_path[HostPathMax + 1];
  if (resolve(path, max_path, host_path, sizeof host_path, nullptr, 0) != 0) return NoFile;
  Node* parent = nullptr;
  std::string name;
  std::shared_ptr<Node> node = walk(host_path, &parent, &name);
  if (parent == nullptr) return NoFile;  // a folder's own name, or a missing folder
  if (node != nullptr && node->directory) return NoFile;
  if (node != nullptr && rule.writes && node->read_only) return NoFile;
  if (node == nullptr && (!rule.creates || host_path[std::strlen(host_path) - 1] == '/')) {
    return NoFile;
  }
  OpenFile open;
  open.reads = rule.reads;
  open.writes = rule.writes;
  open.denies_read = share == DenyReadWrite;
  open.denies_write = share == DenyReadWrite || share == DenyWrite;
  if (node != nullptr &&
      !may_share(*node, open.reads, open.writes, open.denies_read, open.denies_write)) {
    errno = EACCES;
    return NoFile;
  }
  // A file made here is empty and never cut, as on the host forms.
  if (node == nullptr) {
    node = new_node(false, nullptr);
    parent->children[name] = node;
    touch(parent);
  } else if (rule.truncates) {
    if (injected_fault(FileOperation::Truncate)) return NoFile;
    node->bytes.clear();
    touch(node.get());
  }
  read_in(node.get());
  open.node = node;
  std::vector<OpenFile>& opens = volume().opens;
  std::size_t slot = 0;
  while (slot < opens.size() && opens[slot].node != nullptr) ++slot;
  if (slot == opens.size()) opens.emplace_back();
  opens[slot] = open;
  hold(&opens[slot], 1);
  *sequential = false;
  return FirstHandle + FileHandle(slot);
}

void set_current_drive(Int) {}

FileHandle console_file() { return ConsoleHandle; }
FileHandle standard_input_file() { return InputHandle; }
FileHandle standard_error_file() { return ErrorHandle; }

std::int32_t read_file(FileHandle file, void* buffer, std::int32_t count, std::int64_t offset,
                       bool sequential) {
  if (file == InputHandle) {
    Volume& v = volume();
    std::size_t got = std::min(v.input.size() - v.input_read, std::size_t(count < 0 ? 0 : count));
    std::memcpy(buffer, v.input.data() + v.input_read, got);
    v.input_read += got;
    return std::int32_t(got);
  }
  OpenFile* open = open_of(file);
  if (open == nullptr || !open->reads || count < 0) return -1;
  if (sequential) offset = open->position;
  const std::string& bytes = open->node->bytes;
  if (offset < 0) return -1;
  if (std::uint64_t(offset) >= bytes.size()) return 0;
  std::size_t got = bytes.size() - std::size_t(offset);
  if (got > std::size_t(count)) got = std::size_t(count);
  std::memcpy(buffer, bytes.data() + offset, got);
  open->position = offset + std::int64_t(got);
  return std::int32_t(got);
}

bool write_file(FileHandle file, const void* data, std::int32_t count, std::int64_t offset,
                bool sequential, bool at_end) {
  if (count < 0) return false;
  if (file == ConsoleHandle || file == ErrorHandle) {
    std::string& text = file == ConsoleHandle ? volume().console : volume().error;
    text.append(static_cast<const char*>(data), std::size_t(count));
    return true;
  }
  OpenFile* open = open_of(file);
  if (open == nullptr || !open->writes) return false;
  std::string& bytes = open->node->bytes;
  if (at_end) {
    offset = std::int64_t(bytes.size());
  } else if (sequential) {
    offset = open->position;
  }
  if (offset < 0) return false;
  const std::size_t end = std::size_t(offset) + std::size_t(count);
  if (end > bytes.size()) bytes.resize(end);
  std::memcpy(&bytes[std::size_t(offset)], data, std::size_t(count));
  open->position = std::int64_t(end);
  touch(open->node.get());
  return true;
}

std::int64_t file_position(FileHandle file) {
  OpenFile* open = open_of(file);
  return open == nullptr ? -1 : open->position;
}

std::int64_t file_size(FileHandle file) {
  OpenFile* open = open_of(file);
  return open == nullptr ? -1 : std::int64_t(open->node->bytes.size());
}

bool cut_file(FileHandle file, std::int64_t size) {
  OpenFile* open = open_of(file);
  if (open == nullptr || !open->writes || size < 0) return false;
  open->node->bytes.resize(std::size_t(size));
  touch(open->node.get());
  return true;
}

bool sync_file(FileHandle file) { return file <= ErrorHandle || open_of(file) != nullptr; }

bool close_file(FileHandle file) {
  if (file <= ErrorHandle) return true;
  OpenFile* open = open_of(file);
  if (open == nullptr) return false;
  hold(open, -1);
  *open = OpenFile();
  return true;
}

Int file_stamp(FileHandle file, std::uint16_t* date, std::uint16_t* time) {
  OpenFile* open = open_of(file);
  if (open == nullptr) {
    if (file > ErrorHandle) return -1;
    *date = 0;  // the standard streams have no stamp
    *time = 0;
    return 0;
  }
  pack_stamp(open->node->modified, date, time);
  return 0;
}

Int put_file_stamp(FileHandle file, std::uint16_t date, std::uint16_t time) {
  OpenFile* open = open_of(file);
  if (open == nullptr) return file <= ErrorHandle ? 0 : -1;
  std::int64_t seconds;
  if (unpack_stamp(date, time, &seconds) != 0) return -1;
  open->node->modified = seconds;
  return 0;
}

Int file_identity(FileHandle file, FileId* id) {
  OpenFile* open = open_of(file);
  if (open == nullptr) return -1;
  identity_of(*open->node, id);
  return 0;
}

// A file of the volume has one name.
Int file_links(FileHandle file, std::int32_t* links) {
  if (open_of(file) == nullptr) return -1;
  *links = 1;
  return 0;
}

// The volume takes every name it lists.
bool openable_name(const char*) { return true; }

char** program_arguments(int, char** argv) { return argv; }

Int test_writable(const char* path, std::int32_t max_path) {
  char host_path[HostPathMax + 1];
  std::shared_ptr<Node> node = program_node(path, max_path, host_path);
  return node != nullptr && !node->read_only ? 0 : -1;
}

Int rename_file(const char* old_path, const char* new_path, std::int32_t max_path) {
  char old_host[HostPathMax + 1];
  char new_host[HostPathMax + 1];
  std::shared_ptr<Node> old_node = program_node(old_path, max_path, old_host);
  if (new_path == nullptr ||
      resolve(skip_blanks(new_path), max_path, new_host, sizeof new_host, nullptr, 0) != 0) {
    return -1;
  }
  Node* new_parent = nullptr;
  std::string new_name;
  if (walk(new_host) != nullptr || old_node == nullptr || old_node->directory) return -1;
  walk(new_host, &new_parent, &new_name);
  Node* old_parent = nullptr;
  std::string old_name;
  walk(old_host, &old_parent, &old_name);
  if (new_parent == nullptr || old_parent == nullptr) return -1;
  if (injected_fault(FileOperation::Rename)) return -1;
  unlink_entry(old_parent, old_name);
  new_parent->children[new_name] = old_node;
  touch(new_parent);
  return 0;
}

Int delete_file(const char* path, std::int32_t max_path) {
  char host_path[HostPathMax + 1];
  std::shared_ptr<Node> node = program_node(path, max_path, host_path);
  if (node == nullptr || node->directory || node->read_only) return -1;
  Node* parent = nullptr;
  std::string name;
  walk(host_path, &parent, &name);
  if (parent == nullptr) return -1;
  if (injected_fault(FileOperation::Delete)) return -1;
  return unlink_entry(parent, name) ? 0 : -1;
}

Int replace_file(const char* new_path, const char* target_path, int held_fd,
                 std::int32_t max_path) {
  char new_host[HostPathMax + 1];
  char target_host[HostPathMax + 1];
  std::shared_ptr<Node> fresh = program_node(new_path, max_path, new_host);
  std::shared_ptr<Node> target = program_node(target_path, max_path, target_host);
  if (fresh == nullptr || fresh->directory || target == nullptr || target->directory) return -1;
  if (fresh == target) return -1;
  if (held_fd >= 0) {
    OpenFile* held = open_of(FileHandle(held_fd));
    if (held == nullptr || held->node != target) return -1;
  }
  if (injected_fault(FileOperation::Replace)) return -1;
  // The new file takes over the old one's access rights, the read-only
  // attribute here; a refused copy where a volume keeps no such bits holds
  // the replace up only when the attribute differs.
  if (injected_fault(FileOperation::CopyRights) &&
      (!(errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM) ||
       fresh->read_only != target->read_only)) {
    return -1;
  }
  // It reaches the disk before its name moves.
  if (injected_fault(FileOperation::Sync)) return -1;
  Node* fresh_parent = nullptr;
  Node* target_parent = nullptr;
  std::string fresh_name;
  std::string target_name;
  walk(new_host, &fresh_parent, &fresh_name);
  walk(target_host, &target_parent, &target_name);
  if (fresh_parent == nullptr || target_parent == nullptr) return -1;
  fresh->read_only = target->read_only;
  target_parent->children[target_name] = fresh;
  unlink_entry(fresh_parent, fresh_name);
  touch(target_parent);
  return 0;
}

Int path_file_id(const char* path, FileId* id, std::int32_t max_path) {
  char host_path[HostPathMax + 1];
  if (id == nullptr) return -1;
  std::shared_ptr<Node> node = program_node(path, max_path, host_path);
  if (node == nullptr) return -1;
  identity_of(*node, id);
  return 0;
}

Int true_name(const char* path, char* buffer, std::int32_t size, std::int32_t max_path) {
  if (path == nullptr || buffer == nullptr || size <= 0) return -1;
  char host_path[HostPathMax + 1];
  char spelled[HostPathMax + 1];
  if (resolve(skip_blanks(path), max_path, host_path, sizeof host_path, spelled, sizeof spelled) !=
      0) {
    return -1;
  }
  std::size_t length = std::strlen(spelled);
  if (length >= std::size_t(size)) return -1;
  std::memcpy(buffer, spelled, length + 1);
  return 0;
}

Int get_current_directory(char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return -1;
  std::string path = memory_volume::current_directory();
  if (path.size() >= std::size_t(size)) {
    buffer[0] = '\0';
    return -1;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}

Int set_current_directory(const char* path, std::int32_t max_path) {
  char host_path[HostPathMax + 1];
  if (path == nullptr) return -1;
  path = skip_blanks(path);
  if (path[0] != '\0' && path[1] == ':' && path[2] == '\0') return 0;
  if (resolve(path, max_path, host_path, sizeof host_path, nullptr, 0) != 0) return -1;
  if (injected_fault(FileOperation::ChangeDirectory)) return -1;
  std::shared_ptr<Node> node = walk(host_path);
  if (node == nullptr || !node->directory) return -1;
  volume().current = node.get();
  return 0;
}

Int program_path(char* buffer, std::int32_t size) {
  const std::string& path = volume().program;
  if (buffer == nullptr || size <= 0 || path.size() >= std::size_t(size)) return -1;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}

bool list_matches(const SearchRequest& request, SearchState* state) {
  char directory[HostPathMax + 1];
  if (request.here) {
    std::memcpy(directory, ".", 2);
  } else if (resolve(request.directory, request.max_path, directory, sizeof directory, nullptr,
                     0) != 0) {
    return false;
  }
  std::shared_ptr<Node> folder = walk(directory);
  if (folder == nullptr || !folder->directory) return false;
  for (const auto& entry : folder->children) {
    const char* name = entry.first.c_str();
    Node& node = *entry.second;
    // As the host form: dot-files hidden, names that would lead elsewhere left out.
    if (name[0] == '.' || node.directory ||
        !may_hand_out(name, entry.first.size(), request.name_max, request.eight_dot_three) ||
        std::strpbrk(name, "\\:") != nullptr ||
        !name_matches(request.pattern, name, std::strchr(name, '.') != nullptr)) {
      continue;
    }
    SearchEntry* found = add_entry(state, name, entry.first.size());
    if (found == nullptr) return false;
    identity_of(node, &found->id);
    found->size =
        node.bytes.size() > std::size_t(UINT32_MAX) ? UINT32_MAX : std::uint32_t(node.bytes.size());
    found->attributes = ArchiveAttribute;
    if (node.read_only) found->attributes |= ReadOnlyAttribute;
    pack_stamp(node.modified, &found->write_date, &found->write_time);
  }
  return true;
}

void pack_stamp(std::int64_t seconds, std::uint16_t* date, std::uint16_t* time) {
  Civil c = civil_from_seconds(seconds);
  if (c.year < 1980) {
    *date = pack_date(1980, 1, 1);
    *time = 0;
  } else if (c.year > 2107) {
    *date = pack_date(2107, 12, 31);
    *time = pack_time(23, 59, 58);
  } else {
    *date = pack_date(Int(c.year), Int(c.month), Int(c.day));
    *time = pack_time(Int(c.hour), Int(c.minute), Int(c.second));
  }
}

Int unpack_stamp(std::uint16_t date, std::uint16_t time, std::int64_t* seconds) {
  const int day = date & 0x1F;
  const int month = (date >> 5) & 0x0F;
  const int year = 1980 + (date >> 9);
  const int second = (time & 0x1F) * 2;
  const int minute = (time >> 5) & 0x3F;
  const int hour = time >> 11;
  if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
    return -1;
  }
  // A day past the month's end runs on into the next, as mktime takes it.
  *seconds = days_from_civil(year, month, 1) * 86400 + std::int64_t(day - 1) * 86400 + hour * 3600 +
             minute * 60 + second;
  return 0;
}

ClockDate local_date() {
  Civil c = civil_from_seconds(volume().clock);
  return ClockDate{std::uint8_t(c.day), std::uint8_t(c.month), std::uint16_t(c.year),
                   std::uint8_t(c.weekday)};
}

ClockTime local_time() {
  Civil c = civil_from_seconds(volume().clock);
  return ClockTime{std::uint8_t(c.hour), std::uint8_t(c.minute), std::uint8_t(c.second),
                   std::uint8_t(volume().clock_milliseconds / 10)};
}

std::int32_t local_utc_offset_minutes() { return 0; }

// Time passes only as the program sleeps.
void sleep_milliseconds(std::int32_t milliseconds) {
  if (milliseconds <= 0) return;
  Volume& v = volume();
  v.clock_milliseconds += milliseconds;
  v.clock += v.clock_milliseconds / 1000;
  v.clock_milliseconds %= 1000;
}

void ring_bell() {}

void* allocate_block(std::int32_t size) {
  if (size <= 0) return nullptr;
  return std::malloc(std::size_t(size));
}

void release_block(void* block) { std::free(block); }

std::uint32_t process_id() { return 4242; }

bool has_manual_pages() { return true; }

}  // namespace host

namespace memory_volume {

void reset() { volume().reset(); }

void release() {
  Volume& v = volume();
  std::vector<OpenFile>().swap(v.opens);
  v.root = nullptr;
  v.current = nullptr;
  std::string().swap(v.console);
  std::string().swap(v.error);
  std::string().swap(v.input);
}

bool make_directories(const std::string& path) {
  Volume& v = volume();
  Node* at = !path.empty() && path[0] == '/' ? v.root.get() : v.current;
  std::size_t from = 0;
  while (from < path.size()) {
    std::size_t end = path.find('/', from);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(from, end - from);
    from = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at->parent;
      continue;
    }
    auto found = at->children.find(part);
    if (found == at->children.end()) {
      found = at->children.emplace(part, new_node(true, at)).first;
      touch(at);
    }
    if (!found->second->directory) return false;
    at = found->second.get();
  }
  return true;
}

bool write(const std::string& path, const std::string& bytes) {
  Node* parent = nullptr;
  std::string name;
  std::shared_ptr<Node> node = walk(path.c_str(), &parent, &name);
  if (parent == nullptr || (node != nullptr && node->directory)) return false;
  if (node == nullptr) {
    node = new_node(false, nullptr);
    parent->children[name] = node;
    touch(parent);
  }
  node->bytes = bytes;
  touch(node.get());
  return true;
}

bool read(const std::string& path, std::string* bytes) {
  std::shared_ptr<Node> node = walk(path.c_str());
  if (node == nullptr || node->directory) return false;
  *bytes = node->bytes;
  return true;
}

const std::string* contents(const std::string& path) {
  std::shared_ptr<Node> node = walk(path.c_str());
  return node == nullptr || node->directory ? nullptr : &node->bytes;
}

bool exists(const std::string& path) { return walk(path.c_str()) != nullptr; }

bool is_directory(const std::string& path) {
  std::shared_ptr<Node> node = walk(path.c_str());
  return node != nullptr && node->directory;
}

bool remove(const std::string& path) {
  Node* parent = nullptr;
  std::string name;
  if (walk(path.c_str(), &parent, &name) == nullptr) return false;
  return unlink_entry(parent, name);
}

std::vector<std::string> names(const std::string& directory) {
  std::vector<std::string> out;
  std::shared_ptr<Node> folder = walk(directory.c_str());
  if (folder == nullptr || !folder->directory) return out;
  for (const auto& entry : folder->children) out.push_back(entry.first);
  return out;
}

bool set_read_only(const std::string& path, bool read_only) {
  std::shared_ptr<Node> node = walk(path.c_str());
  if (node == nullptr) return false;
  node->read_only = read_only;
  return true;
}

bool read_only(const std::string& path) {
  std::shared_ptr<Node> node = walk(path.c_str());
  return node != nullptr && node->read_only;
}

bool set_modified(const std::string& path, std::int64_t seconds) {
  std::shared_ptr<Node> node = walk(path.c_str());
  if (node == nullptr) return false;
  node->modified = seconds;
  return true;
}

std::int64_t modified(const std::string& path) {
  std::shared_ptr<Node> node = walk(path.c_str());
  return node == nullptr ? -1 : node->modified;
}

bool change_directory(const std::string& path) {
  std::shared_ptr<Node> node = walk(path.c_str());
  if (node == nullptr || !node->directory) return false;
  volume().current = node.get();
  return true;
}

std::string current_directory() {
  Volume& v = volume();
  std::string path;
  for (Node* at = v.current; at != v.root.get(); at = at->parent) {
    for (const auto& entry : at->parent->children) {
      if (entry.second.get() == at) {
        path = "/" + entry.first + path;
        break;
      }
    }
  }
  return path.empty() ? "/" : path;
}

std::string take_console() {
  std::string text;
  text.swap(volume().console);
  return text;
}

std::string take_error() {
  std::string text;
  text.swap(volume().error);
  return text;
}

void set_input(const std::string& bytes) {
  volume().input = bytes;
  volume().input_read = 0;
}

void set_program_path(const std::string& path) { volume().program = path; }

void set_renumbering(bool renumbering) { volume().renumbering = renumbering; }

void set_clock(std::int64_t seconds) {
  volume().clock = seconds;
  volume().clock_milliseconds = 0;
}

std::int32_t open_files() {
  std::int32_t count = 0;
  for (const OpenFile& open : volume().opens) count += open.node != nullptr;
  return count;
}

}  // namespace memory_volume
