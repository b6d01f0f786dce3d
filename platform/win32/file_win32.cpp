// (platform/win32/file_win32.cpp)
// The system calls under a stream on Windows: CreateFile with the sharing
// the system enforces between processes, positioned ReadFile and WriteFile,
// the cut, the flush, the stamps and the identity of the open file.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {

const char* const DeviceWords[] = {"CON", "PRN", "AUX", "NUL"};
const char* const NumberedDevices[] = {"COM", "LPT"};

bool is_device_word(const char* name, std::size_t length) {
  // The device is named by what comes before the first dot, blanks at its
  // end ignored: "con.gif" and "NUL .TXT" are devices too.
  std::size_t base = 0;
  while (base < length && name[base] != '.') ++base;
  while (base > 0 && name[base - 1] == ' ') --base;
  if (base == 3) {
    for (const char* word : DeviceWords) {
      if (upper_letter(name[0]) == word[0] && upper_letter(name[1]) == word[1] &&
          upper_letter(name[2]) == word[2]) {
        return true;
      }
    }
  }
  if (base == 4 && name[3] >= '1' && name[3] <= '9') {
    for (const char* word : NumberedDevices) {
      if (upper_letter(name[0]) == word[0] && upper_letter(name[1]) == word[1] &&
          upper_letter(name[2]) == word[2]) {
        return true;
      }
    }
  }
  return false;
}

// Each component between separators; the drive is no component.
bool plain_components(const char* path) {
  const char* p = path;
  if (p[0] != '\0' && p[1] == ':') p += 2;
  while (*p != '\0') {
    if (is_separator(*p)) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    while (p[length] != '\0' && !is_separator(p[length])) ++length;
    if (!win32::plain_name(p, length)) return false;
    p += length;
  }
  return true;
}

bool seek_to(HANDLE handle, std::int64_t offset, DWORD method) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(handle, distance, nullptr, method) != 0;
}

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED place;
  std::memset(&place, 0, sizeof place);
  place.Offset = DWORD(std::uint64_t(offset) & 0xFFFFFFFFu);
  place.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
  return place;
}

// The volume a file is on, told by the root of its full path ("\\?\C:",
// "\\?\UNC\server\share"). The volume's serial number alone is not
// enough: Wine gives 0 for a handle whose file was renamed while open.
std::uint64_t volume_of(HANDLE handle, DWORD serial) {
  wchar_t path[MAX_PATH * 2];
  const DWORD room = DWORD(sizeof path / sizeof path[0]);
  DWORD length =
      GetFinalPathNameByHandleW(handle, path, room, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= room) return serial;
  // The root ends at the separator after the drive, or after the share.
  Int separators = (length > 8 && std::wmemcmp(path, L"\\\\?\\UNC\\", 8) == 0) ? 6 : 4;
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (DWORD i = 0; i < length; ++i) {
    wchar_t c = path[i];
    if ((c == L'\\' || c == L'/') && --separators == 0) break;
    if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
    hash = (hash ^ std::uint64_t(c)) * 1099511628211ULL;
  }
  return hash;
}

}  // namespace

namespace win32 {

bool plain_name(const char* name, std::size_t length) {
  bool dots = (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
  if (dots) return true;
  if (length == 0) return false;
  if (name[length - 1] == '.' || name[length - 1] == ' ') return false;
  // '?' stands in a name the system gave that UTF-8 cannot carry.
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] == '?') return false;
  }
  return !is_device_word(name, length);
}

bool to_wide(const char* text, wchar_t* wide, std::int32_t size) {
  if (size <= 0) return false;
  if (text[0] == '\0') {
    wide[0] = L'\0';
    return true;
  }
  int made = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, int(size));
  if (made == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
    made = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, int(size));
  }
  if (made == 0) wide[0] = L'\0';
  return made != 0;
}

bool to_utf8(const wchar_t* wide, char* text, std::int32_t size) {
  if (size <= 0) return false;
  int made = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, text, int(size), nullptr,
                                 nullptr);
  if (made != 0) return true;
  if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
    // Each unit UTF-8 cannot carry becomes a '?', the rest as it is.
    wchar_t marked[host::HostPathMax + 1];
    int i = 0;
    for (; wide[i] != L'\0' && i < host::HostPathMax; ++i) {
      wchar_t c = wide[i];
      bool high = c >= 0xD800 && c <= 0xDBFF;
      bool low = c >= 0xDC00 && c <= 0xDFFF;
      if (high && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
        marked[i] = c;
        marked[i + 1] = wide[i + 1];
        ++i;
        continue;
      }
      marked[i] = (high || low) ? L'?' : c;
    }
    marked[i] = L'\0';
    made = WideCharToMultiByte(CP_UTF8, 0, marked, -1, text, int(size), nullptr, nullptr);
  }
  if (made == 0) text[0] = '\0';
  return false;
}

const char* checked_path(const char* path, std::int32_t max_path) {
  if (path == nullptr) return nullptr;
  while (*path == ' ' || *path == '\t') ++path;
  std::size_t length = strnlen(path, std::size_t(max_path) + 1);
  if (length == 0 || length > std::size_t(max_path)) return nullptr;
  // "\\.\X" and "\\?\X" reach devices and names past every rule here.
  if (is_separator(path[0]) && is_separator(path[1]) && (path[2] == '.' || path[2] == '?')) {
    return nullptr;
  }
  return plain_components(path) ? path : nullptr;
}

void pack_file_time(const FILETIME& time, std::uint16_t* date, std::uint16_t* packed_time) {
  SYSTEMTIME universal;
  SYSTEMTIME local;
  if (FileTimeToSystemTime(&time, &universal) == 0 ||
      SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) == 0 || local.wYear < 1980) {
    // The packed form starts on 1 January 1980.
    *date = pack_date(1980, 1, 1);
    *packed_time = 0;
    return;
  }
  if (local.wYear > 2107) {
    *date = pack_date(2107, 12, 31);
    *packed_time = pack_time(23, 59, 58);
    return;
  }
  *date = pack_date(Int(local.wYear), Int(local.wMonth), Int(local.wDay));
  *packed_time = pack_time(Int(local.wHour), Int(local.wMinute), Int(local.wSecond));
}

bool unpack_file_time(std::uint16_t date, std::uint16_t packed_time, FILETIME* time) {
  SYSTEMTIME local;
  std::memset(&local, 0, sizeof local);
  local.wDay = WORD(date & 0x1F);
  local.wMonth = WORD((date >> 5) & 0x0F);
  local.wYear = WORD(1980 + (date >> 9));
  local.wSecond = WORD((packed_time & 0x1F) * 2);
  local.wMinute = WORD((packed_time >> 5) & 0x3F);
  local.wHour = WORD(packed_time >> 11);
  if (local.wDay < 1 || local.wMonth < 1 || local.wMonth > 12 || local.wHour > 23 ||
      local.wMinute > 59 || local.wSecond > 59) {
    return false;
  }
  SYSTEMTIME universal;
  return TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) != 0 &&
         SystemTimeToFileTime(&universal, time) != 0;
}

}  // namespace win32

namespace host {

FileHandle open_file(const char* path, const OpenRule& rule, ShareMode share, std::int32_t max_path,
                     bool* sequential) {
  const char* name = win32::checked_path(path, max_path);
  if (name == nullptr) return NoFile;
  const win32::WidePath wide(name);
  DWORD attributes = GetFileAttributesW(wide.get());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NoFile;
  // The read-only attribute refuses a write open whoever asks.
  if (exists && rule.writes && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return NoFile;
  if (!exists && !rule.creates) return NoFile;

  DWORD access = (rule.reads ? GENERIC_READ : 0) | (rule.writes ? GENERIC_WRITE : 0);
  // Others may always rename or delete: the program's own rewrite puts a
  // new file in the place of one it holds open.
  DWORD sharing = FILE_SHARE_DELETE | (share == DenyWrite ? FILE_SHARE_READ : 0);
  HANDLE handle =
      CreateFileW(wide.get(), access, sharing, nullptr, rule.creates ? OPEN_ALWAYS : OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return NoFile;
  bool created = rule.creates && GetLastError() != ERROR_ALREADY_EXISTS;
  // Only a file on a disk is a file to check or rewrite.
  bool ok = GetFileType(handle) == FILE_TYPE_DISK;
  // Cut only once the sharing has let us in. A file made here is empty: it
  // is never cut, so no failed cut can leave it behind.
  if (ok && rule.truncates && !created) {
    ok = !injected_fault(FileOperation::Truncate) && seek_to(handle, 0, FILE_BEGIN) &&
         SetEndOfFile(handle) != 0;
  }
  if (!ok) {
    CloseHandle(handle);
    if (created) DeleteFileW(wide.get());
    return NoFile;
  }
  *sequential = false;
  return win32::as_file(handle);
}

FileHandle console_file() { return win32::ConsoleFile; }
FileHandle standard_input_file() { return win32::InputFile; }
FileHandle standard_error_file() { return win32::ErrorFile; }

std::int32_t read_file(FileHandle file, void* buffer, std::int32_t count, std::int64_t offset,
                       bool sequential) {
  DWORD got = 0;
  OVERLAPPED place = at_offset(offset);
  if (ReadFile(win32::as_handle(file), buffer, DWORD(count), &got, sequential ? nullptr : &place) ==
      0) {
    DWORD error = GetLastError();
    return (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) ? 0 : -1;
  }
  return std::int32_t(got);
}

bool write_file(FileHandle file, const void* data, std::int32_t count, std::int64_t offset,
                bool sequential, bool at_end) {
  HANDLE handle = win32::as_handle(file);
  const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
  // Another process may have appended meanwhile; the end is where it is now.
  if (at_end && !seek_to(handle, 0, FILE_END)) return false;
  const bool positioned = !sequential && !at_end;
  while (count > 0) {
    DWORD done = 0;
    OVERLAPPED place = at_offset(offset);
    if (WriteFile(handle, bytes, DWORD(count), &done, positioned ? &place : nullptr) == 0 ||
        done == 0) {
      return false;
    }
    bytes += done;
    offset += done;
    count -= std::int32_t(done);
  }
  return true;
}

std::int64_t file_position(FileHandle file) {
  LARGE_INTEGER none;
  none.QuadPart = 0;
  LARGE_INTEGER at;
  if (SetFilePointerEx(win32::as_handle(file), none, &at, FILE_CURRENT) == 0) return -1;
  return std::int64_t(at.QuadPart);
}

std::int64_t file_size(FileHandle file) {
  HANDLE handle = win32::as_handle(file);
  LARGE_INTEGER size;
  if (GetFileType(handle) != FILE_TYPE_DISK || GetFileSizeEx(handle, &size) == 0) return -1;
  return std::int64_t(size.QuadPart);
}

bool cut_file(FileHandle file, std::int64_t size) {
  HANDLE handle = win32::as_handle(file);
  if (!seek_to(handle, size, FILE_BEGIN) || SetEndOfFile(handle) == 0) return false;
  return file_size(file) == size;
}

bool sync_file(FileHandle file) { return FlushFileBuffers(win32::as_handle(file)) != 0; }

// Closing the handle also ends its sharing.
bool close_file(FileHandle file) { return CloseHandle(win32::as_handle(file)) != 0; }

Int file_stamp(FileHandle file, std::uint16_t* date, std::uint16_t* time) {
  HANDLE handle = win32::as_handle(file);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    // A device or pipe has no stamp.
    *date = 0;
    *time = 0;
    return 0;
  }
  FILETIME written;
  if (GetFileTime(handle, nullptr, nullptr, &written) == 0) return -1;
  win32::pack_file_time(written, date, time);
  return 0;
}

Int put_file_stamp(FileHandle file, std::uint16_t date, std::uint16_t time) {
  HANDLE handle = win32::as_handle(file);
  if (GetFileType(handle) != FILE_TYPE_DISK) return 0;
  FILETIME written;
  if (!win32::unpack_file_time(date, time, &written)) return -1;
  return SetFileTime(handle, nullptr, nullptr, &written) != 0 ? 0 : -1;
}

Int file_identity(FileHandle file, FileId* id) {
  HANDLE handle = win32::as_handle(file);
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) == 0) return -1;
  id->volume = volume_of(handle, info.dwVolumeSerialNumber);
  id->number = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  // Windows keeps a file's index while the file keeps its entry; the size
  // and stamp go with it all the same, as the identity carries them.
  id->unnumbered = false;
  id->size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // FILETIME counts 100 ns from 1601; 11 644 473 600 s lie before 1970.
  const std::uint64_t ticks = (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                              info.ftLastWriteTime.dwLowDateTime;
  id->modified_seconds = std::int64_t(ticks / 10000000) - 11644473600LL;
  id->modified_nanoseconds = std::int32_t(ticks % 10000000) * 100;
  return 0;
}

Int file_links(FileHandle file, std::int32_t* links) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(win32::as_handle(file), &info) == 0) return -1;
  *links = info.nNumberOfLinks > DWORD(INT32_MAX) ? INT32_MAX : std::int32_t(info.nNumberOfLinks);
  return 0;
}

}  // namespace host
