// (platform/forms.cpp)
// The file, search and path services as both programs give them: each build's
// limits (target.h: path length, name length, 8.3 only) over the system's
// work, the same on every system.
#include "platform/host.h"
#include "platform/platform.h"

Stream* open_shared(const char* path, const char* mode, ShareMode share) {
  return host::open_stream(path, mode, share, MaxPath);
}

Int test_writable(const char* path) { return host::test_writable(path, MaxPath); }

bool openable_name(const char* name) { return host::openable_name(name); }

char** program_arguments(int argc, char** argv) { return host::program_arguments(argc, argv); }

Int rename_file(const char* old_path, const char* new_path) {
  return host::rename_file(old_path, new_path, MaxPath);
}

Int delete_file(const char* path) { return host::delete_file(path, MaxPath); }

Int replace_file(const char* new_path, const char* target_path, Stream* held) {
  return host::replace_file(new_path, target_path, int(host::stream_file(held)), MaxPath);
}

Int path_file_id(const char* path, FileId* id) { return host::path_file_id(path, id, MaxPath); }

Int true_name(const char* path, char* buffer, std::int32_t size) {
  return host::true_name(path, buffer, size, MaxPath);
}

Int find_first(const char* spec, SearchRecord* record) {
  return host::find_first(spec, record, MaxPath, SearchNameMax, EightDotThreeOnly);
}

Int find_next(SearchRecord* record) { return host::find_next(record); }

Int find_close(SearchRecord* record) { return host::find_close(record); }

Int get_current_directory(char* buffer, std::int32_t size) {
  return host::get_current_directory(buffer, size);
}

void set_current_drive(Int number) { host::set_current_drive(number); }

Int set_current_directory(const char* path) { return host::set_current_directory(path, MaxPath); }

void split_path(const char* path, PathParts* parts) {
  host::split_path(path, parts->drive, sizeof parts->drive, parts->dir, sizeof parts->dir,
                   parts->name, sizeof parts->name, parts->ext, sizeof parts->ext);
}

Int program_path(char* buffer, std::int32_t size) { return host::program_path(buffer, size); }
