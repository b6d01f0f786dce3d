// (platform/win32/process_win32.cpp)
// Clock, stamps, sleep, bell and memory on Windows.
#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>

#include <cstdint>
#include <cstdlib>

#include "platform/host.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {

// 100-nanosecond units between 1601 and 1970.
const std::int64_t UnixEpoch = 116444736000000000LL;
const std::int64_t UnitsPerSecond = 10000000LL;

}  // namespace

namespace host {

void pack_stamp(std::int64_t seconds, std::uint16_t* date, std::uint16_t* time) {
  std::int64_t units = seconds < 0 ? 0 : seconds * UnitsPerSecond + UnixEpoch;
  FILETIME moment;
  moment.dwLowDateTime = DWORD(std::uint64_t(units) & 0xFFFFFFFFu);
  moment.dwHighDateTime = DWORD(std::uint64_t(units) >> 32);
  win32::pack_file_time(moment, date, time);
}

Int unpack_stamp(std::uint16_t date, std::uint16_t time, std::int64_t* seconds) {
  FILETIME moment;
  if (!win32::unpack_file_time(date, time, &moment)) return -1;
  std::int64_t units =
      std::int64_t((std::uint64_t(moment.dwHighDateTime) << 32) | moment.dwLowDateTime);
  *seconds = (units - UnixEpoch) / UnitsPerSecond;
  return 0;
}

ClockDate local_date() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockDate{std::uint8_t(now.wDay), std::uint8_t(now.wMonth), std::uint16_t(now.wYear),
                   std::uint8_t(now.wDayOfWeek)};
}

ClockTime local_time() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ClockTime{std::uint8_t(now.wHour), std::uint8_t(now.wMinute), std::uint8_t(now.wSecond),
                   std::uint8_t(now.wMilliseconds / 10)};
}

std::int32_t local_utc_offset_minutes() {
  SYSTEMTIME local, universal;
  GetLocalTime(&local);
  GetSystemTime(&universal);
  FILETIME local_file, universal_file;
  if (!SystemTimeToFileTime(&local, &local_file) ||
      !SystemTimeToFileTime(&universal, &universal_file)) {
    return 0;
  }
  const std::int64_t difference =
      std::int64_t((std::uint64_t(local_file.dwHighDateTime) << 32) | local_file.dwLowDateTime) -
      std::int64_t((std::uint64_t(universal_file.dwHighDateTime) << 32) |
                   universal_file.dwLowDateTime);
  // Rounded to whole minutes: the two readings are a moment apart.
  const std::int64_t units_per_minute = std::int64_t(60) * UnitsPerSecond;
  const std::int64_t half = difference < 0 ? -units_per_minute / 2 : units_per_minute / 2;
  return std::int32_t((difference + half) / units_per_minute);
}

void sleep_milliseconds(std::int32_t milliseconds) {
  if (milliseconds > 0) Sleep(DWORD(milliseconds));
}

void ring_bell() {
  // Never into standard output, which the board may capture.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == INVALID_HANDLE_VALUE || GetFileType(error) != FILE_TYPE_CHAR) return;
  static const char bell = '\a';
  DWORD written = 0;
  WriteFile(error, &bell, 1, &written, nullptr);
}

char** program_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Parsed otherwise than the C library did, they are left as they came.
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    return argv;
  }
  // Held to the end of the process, as argv is.
  char** converted = static_cast<char**>(std::calloc(std::size_t(argc) + 1, sizeof(char*)));
  for (int i = 0; converted != nullptr && i < argc; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    converted[i] = size > 0 ? static_cast<char*>(std::malloc(std::size_t(size))) : nullptr;
    if (converted[i] == nullptr ||
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, converted[i], size, nullptr, nullptr) == 0) {
      converted = nullptr;  // the few bytes taken so far are the process's until it ends
    }
  }
  LocalFree(wide);
  return converted != nullptr ? converted : argv;
}

void* allocate_block(std::int32_t size) {
  if (size <= 0) return nullptr;
  return std::malloc(std::size_t(size));
}

void release_block(void* block) { std::free(block); }

std::uint32_t process_id() { return std::uint32_t(GetCurrentProcessId()); }

// The release archive puts the manual as PIXVET2.TXT beside pixvet2.exe.
bool has_manual_pages() { return false; }

}  // namespace host
