// (platform/win32/path_win32.cpp)
// The file services that take a path, on Windows: attribute test, rename,
// delete, the replace of a rewritten file, identities, the spelling on disk,
// drives and directories. Windows itself takes both separators, drive
// letters and names in any case; every path first passes the checks that
// keep it away from devices.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {

bool is_file(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The identity of what name stands for; asking for attributes only never
// meets another open's sharing.
bool name_identity(const char* name, FileId* id) {
  HANDLE handle = CreateFileW(win32::WidePath(name).get(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = host::file_identity(win32::as_file(handle), id) == 0;
  CloseHandle(handle);
  return ok;
}

// Media that cannot be written: asked of the drive's kind, not of the
// volume, whose query may have to read the raw device.
bool read_only_volume(const char* name) {
  wchar_t root[MAX_PATH + 1];
  if (GetVolumePathNameW(win32::WidePath(name).get(), root, MAX_PATH + 1) == 0) return false;
  return GetDriveTypeW(root) == DRIVE_CDROM;
}

// The old file's name while a held one makes way.
const char* const AsideName = "~PIXVET.OLD";

// Moves new_name over target_name. Windows refuses to replace a file that
// is open, even by us, and the caller holds the target: then the target is
// first moved aside (every open of ours lets others rename), the new file
// takes its name, and the old one goes once the caller lets go of it. For
// that moment the name stands for neither file, never for a part of one.
bool move_over(const char* new_name, const char* target_name, bool held) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!held)
    return MoveFileExW(win32::WidePath(new_name).get(), win32::WidePath(target_name).get(),
                       flags) != 0;
  char aside[host::HostPathMax + 1];
  std::int32_t directory = directory_part_length(target_name);
  if (std::size_t(directory) + std::strlen(AsideName) >= sizeof aside) return false;
  std::memcpy(aside, target_name, std::size_t(directory));
  std::memcpy(aside + directory, AsideName, std::strlen(AsideName) + 1);
  // One already there may be the only copy of a file whose run was stopped
  // between the two moves: it stays, and so does this target, until the
  // sysop has looked at it.
  if (GetFileAttributesW(win32::WidePath(aside).get()) != INVALID_FILE_ATTRIBUTES) return false;
  if (MoveFileExW(win32::WidePath(target_name).get(), win32::WidePath(aside).get(),
                  MOVEFILE_WRITE_THROUGH) == 0)
    return false;
  if (MoveFileExW(win32::WidePath(new_name).get(), win32::WidePath(target_name).get(),
                  MOVEFILE_WRITE_THROUGH) == 0) {
    MoveFileExW(win32::WidePath(aside).get(), win32::WidePath(target_name).get(),
                MOVEFILE_WRITE_THROUGH);
    return false;
  }
  // Gone now, or when the caller closes it.
  DeleteFileW(win32::WidePath(aside).get());
  return true;
}

}  // namespace

namespace host {

Int test_writable(const char* path, std::int32_t max_path) {
  const char* name = win32::checked_path(path, max_path);
  if (name == nullptr) return -1;
  DWORD attributes = GetFileAttributesW(win32::WidePath(name).get());
  if (!is_file(attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0) return -1;
  return read_only_volume(name) ? -1 : 0;
}

Int rename_file(const char* old_path, const char* new_path, std::int32_t max_path) {
  const char* old_name = win32::checked_path(old_path, max_path);
  const char* new_name = win32::checked_path(new_path, max_path);
  if (old_name == nullptr || new_name == nullptr) return -1;
  // Names are found in any case, so a differently cased twin exists too.
  if (GetFileAttributesW(win32::WidePath(new_name).get()) != INVALID_FILE_ATTRIBUTES) return -1;
  if (!is_file(GetFileAttributesW(win32::WidePath(old_name).get()))) return -1;
  if (injected_fault(FileOperation::Rename)) return -1;
  return MoveFileExW(win32::WidePath(old_name).get(), win32::WidePath(new_name).get(), 0) != 0 ? 0
                                                                                               : -1;
}

Int delete_file(const char* path, std::int32_t max_path) {
  const char* name = win32::checked_path(path, max_path);
  if (name == nullptr) return -1;
  DWORD attributes = GetFileAttributesW(win32::WidePath(name).get());
  // Only files are deleted, and never a read-only one.
  if (!is_file(attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0) return -1;
  if (injected_fault(FileOperation::Delete)) return -1;
  return DeleteFileW(win32::WidePath(name).get()) != 0 ? 0 : -1;
}

Int replace_file(const char* new_path, const char* target_path, int held_fd,
                 std::int32_t max_path) {
  const char* new_name = win32::checked_path(new_path, max_path);
  const char* target_name = win32::checked_path(target_path, max_path);
  if (new_name == nullptr || target_name == nullptr) return -1;
  DWORD target_attributes = GetFileAttributesW(win32::WidePath(target_name).get());
  if (!is_file(GetFileAttributesW(win32::WidePath(new_name).get())) || !is_file(target_attributes))
    return -1;
  FileId fresh;
  FileId target;
  if (!name_identity(new_name, &fresh) || !name_identity(target_name, &target)) return -1;
  if (same_file(fresh, target)) return -1;
  // The name must still stand for the file the caller holds. A handle has
  // only 32 significant bits, so the caller's int carries it whole.
  if (held_fd != -1) {
    FileId held;
    if (file_identity(FileHandle(std::intptr_t(held_fd)), &held) != 0 || !same_file(held, target)) {
      return -1;
    }
  }
  if (injected_fault(FileOperation::Replace)) return -1;
  // The caller synced the new file through its own stream, which denies
  // anyone else the write access a flush would need here.
  if (injected_fault(FileOperation::Sync)) return -1;
  // A read-only target is replaced all the same, and the new file takes
  // over its attributes: read-only stays read-only.
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                     FILE_ATTRIBUTE_ARCHIVE;
  if ((target_attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      SetFileAttributesW(win32::WidePath(target_name).get(),
                         target_attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)) == 0) {
    return -1;
  }
  if (!move_over(new_name, target_name, held_fd != -1)) {
    SetFileAttributesW(win32::WidePath(target_name).get(), target_attributes);
    return -1;
  }
  DWORD taken = target_attributes & kept;
  SetFileAttributesW(win32::WidePath(target_name).get(),
                     taken != 0 ? taken : DWORD(FILE_ATTRIBUTE_NORMAL));
  return 0;
}

Int path_file_id(const char* path, FileId* id, std::int32_t max_path) {
  if (id == nullptr) return -1;
  const char* name = win32::checked_path(path, max_path);
  if (name == nullptr) return -1;
  return name_identity(name, id) ? 0 : -1;
}

Int true_name(const char* path, char* buffer, std::int32_t size, std::int32_t max_path) {
  if (buffer == nullptr || size <= 0) return -1;
  const char* name = win32::checked_path(path, max_path);
  if (name == nullptr) return -1;
  std::size_t length = std::strlen(name);
  if (length >= std::size_t(size)) return -1;
  std::memcpy(buffer, name, length + 1);
  // Each existing component takes its spelling on disk, in place: the
  // spelling differs only in case, so the length stays.
  std::size_t at = (length >= 2 && name[1] == ':') ? 2 : 0;
  while (at < length) {
    if (is_separator(buffer[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < length && !is_separator(buffer[end])) ++end;
    bool dots = (end - at == 1 && buffer[at] == '.') ||
                (end - at == 2 && buffer[at] == '.' && buffer[at + 1] == '.');
    if (!dots) {
      if (std::strpbrk(buffer + at, "*?") != nullptr) break;
      char saved = buffer[end];
      buffer[end] = '\0';
      WIN32_FIND_DATAW found;
      HANDLE search = FindFirstFileW(win32::WidePath(buffer).get(), &found);
      buffer[end] = saved;
      if (search == INVALID_HANDLE_VALUE) break;
      FindClose(search);
      char spelled[host::HostPathMax + 1];
      if (!win32::to_utf8(found.cFileName, spelled, sizeof spelled) ||
          std::strlen(spelled) != end - at) {
        break;
      }
      std::memcpy(buffer + at, spelled, end - at);
    }
    at = end;
  }
  return 0;
}

void set_current_drive(Int number) {
  if (number < 1 || number > 26) return;
  if ((GetLogicalDrives() & (DWORD(1) << (number - 1))) == 0) return;
  const wchar_t drive[3] = {wchar_t(L'A' + number - 1), L':', L'\0'};
  SetCurrentDirectoryW(drive);
}

Int get_current_directory(char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return -1;
  wchar_t wide[host::HostPathMax + 1];
  DWORD length = GetCurrentDirectoryW(DWORD(host::HostPathMax + 1), wide);
  if (length == 0 || length > DWORD(host::HostPathMax) || !win32::to_utf8(wide, buffer, size)) {
    buffer[0] = '\0';
    return -1;
  }
  return 0;
}

Int set_current_directory(const char* path, std::int32_t max_path) {
  const char* name = win32::checked_path(path, max_path);
  if (name == nullptr) return -1;
  if (injected_fault(FileOperation::ChangeDirectory)) return -1;
  return SetCurrentDirectoryW(win32::WidePath(name).get()) != 0 ? 0 : -1;
}

Int program_path(char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return -1;
  wchar_t wide[host::HostPathMax + 1];
  DWORD length = GetModuleFileNameW(nullptr, wide, DWORD(host::HostPathMax + 1));
  if (length == 0 || length > DWORD(host::HostPathMax)) return -1;
  return win32::to_utf8(wide, buffer, size) ? 0 : -1;
}

bool openable_name(const char* name) {
  return name != nullptr && win32::plain_name(name, std::strlen(name));
}

}  // namespace host
