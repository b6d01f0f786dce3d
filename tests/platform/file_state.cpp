// (tests/platform/file_state.cpp)
// Special files of the test's own, and the state of names on disk.
#include "tests/platform/file_state.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "tests/support/temp_dir.h"

const char* node_kind_name(NodeKind kind) {
  switch (kind) {
    case NodeKind::Device:
      return "device";
    case NodeKind::Fifo:
      return "FIFO";
    case NodeKind::Socket:
      return "socket";
    case NodeKind::Directory:
      return "directory";
  }
  return "?";
}

bool make_node(NodeKind kind, const std::string& path) {
  switch (kind) {
    case NodeKind::Device:
      return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case NodeKind::Fifo:
      return mkfifo(path.c_str(), 0666) == 0;
    case NodeKind::Socket: {
      struct sockaddr_un address;
      std::memset(&address, 0, sizeof address);
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      // The socket's name stays in the directory after its descriptor goes.
      bool bound = bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      return bound;
    }
    case NodeKind::Directory:
      return mkdir(path.c_str(), 0755) == 0;
  }
  return false;
}

std::string state_of(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "missing";
  const char* kind = S_ISREG(info.st_mode)    ? "file"
                     : S_ISLNK(info.st_mode)  ? "link"
                     : S_ISDIR(info.st_mode)  ? "directory"
                     : S_ISCHR(info.st_mode)  ? "device"
                     : S_ISFIFO(info.st_mode) ? "FIFO"
                     : S_ISSOCK(info.st_mode) ? "socket"
                                              : "other";
  char head[128];
  std::snprintf(head, sizeof head, "%s %04o %u:%u #%llu", kind, unsigned(info.st_mode & 07777),
                unsigned(info.st_uid), unsigned(info.st_gid),
                static_cast<unsigned long long>(info.st_ino));
  std::string state = head;
  if (S_ISREG(info.st_mode)) state += " '" + read_file(path) + "'";
  if (S_ISLNK(info.st_mode)) {
    char target[4096];
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length >= 0) state += " -> " + std::string(target, size_t(length));
  }
  return state;
}

std::string directory_state(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  std::string all;
  for (const std::string& name : names) {
    all += name + ": " + state_of(directory + "/" + name) + "\n";
  }
  return all;
}

bool give_away(const std::string& path, int uid, int gid) {
  return geteuid() == 0 && lchown(path.c_str(), uid_t(uid), gid_t(gid)) == 0;
}
