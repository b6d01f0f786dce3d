// (platform/names.cpp)
// Path and name cuts without asking the system.
#include "platform/names.h"

#include <cstdio>
#include <cstring>

void upper_in_place(char* text) {
  for (; *text != 0; ++text) *text = upper_letter(*text);
}

bool same_name(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (upper_letter(*a) != upper_letter(*b)) return false;
  }
  return *a == *b;
}

const char* const WorkNamePrefix = "~PIXVET.";

bool is_work_name(const char* name, std::int32_t length, bool ignoring_case) {
  std::int32_t i = 0;
  for (; WorkNamePrefix[i] != 0; ++i) {
    if (i >= length) return false;
    const char c = ignoring_case ? upper_letter(name[i]) : name[i];
    if (c != WorkNamePrefix[i]) return false;
  }
  return true;
}

std::int32_t directory_part_length(const char* path) {
  std::int32_t length = (path[0] != 0 && path[1] == ':') ? 2 : 0;
  for (std::int32_t i = length; path[i] != 0; ++i) {
    if (is_separator(path[i])) length = i + 1;
  }
  return length;
}

Int take_directory_part(const char* path, char* buffer, std::int32_t size) {
  std::int32_t length = directory_part_length(path);
  if (size <= 0 || length >= size) return -1;
  std::memcpy(buffer, path, std::size_t(length));
  buffer[length] = 0;
  return 0;
}

const char* name_part(const char* path) { return path + directory_part_length(path); }

const char* extension_dot(const char* name) { return std::strrchr(name_part(name), '.'); }

Int make_bad_name(const char* name, char* buffer, std::int32_t size) {
  const char* dot = extension_dot(name);
  int base = int(dot != nullptr ? dot - name : int(std::strlen(name)));
  if (size <= 0) return -1;
  int written = snprintf(buffer, std::size_t(size), "%.*s.BAD", base, name);
  return (written > 0 && written < int(size)) ? 0 : -1;
}
