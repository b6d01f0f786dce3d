// (platform/paths.cpp)
// The cut of a path into drive, directory, name and extension, the same on
// every system.
#include <cstdint>
#include <cstring>

#include "platform/host.h"
#include "platform/names.h"

namespace {

void copy_cut(char* buffer, std::int32_t size, const char* text, std::size_t length) {
  if (buffer == nullptr || size <= 0) return;
  if (length > std::size_t(size - 1)) length = std::size_t(size - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

}  // namespace

namespace host {

void split_path(const char* path, char* drive, std::int32_t drive_size, char* dir,
                std::int32_t dir_size, char* name, std::int32_t name_size, char* ext,
                std::int32_t ext_size) {
  if (path == nullptr) path = "";
  const char* rest = path;
  if (path[0] != '\0' && path[1] == ':') rest = path + 2;
  copy_cut(drive, drive_size, path, std::size_t(rest - path));

  const char* after_dir = name_part(path);
  copy_cut(dir, dir_size, rest, std::size_t(after_dir - rest));

  const char* dot = std::strrchr(after_dir, '.');
  const char* end = after_dir + std::strlen(after_dir);
  if (dot == nullptr) dot = end;
  copy_cut(name, name_size, after_dir, std::size_t(dot - after_dir));
  copy_cut(ext, ext_size, dot, std::size_t(end - dot));
}

}  // namespace host
