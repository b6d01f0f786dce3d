// (platform/posix/process_posix.cpp)
// Clock, stamps, sleep, bell and memory on the host.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/host.h"
#include "platform/platform.h"

namespace host {

void pack_stamp(std::int64_t seconds, std::uint16_t* date, std::uint16_t* time) {
  time_t moment = time_t(seconds);
  struct tm local;
  if (localtime_r(&moment, &local) == nullptr || local.tm_year + 1900 < 1980) {
    // The packed form starts on 1 January 1980.
    *date = pack_date(1980, 1, 1);
    *time = 0;
    return;
  }
  if (local.tm_year + 1900 > 2107) {
    *date = pack_date(2107, 12, 31);
    *time = pack_time(23, 59, 58);
    return;
  }
  *date = pack_date(Int(local.tm_year + 1900), Int(local.tm_mon + 1), Int(local.tm_mday));
  *time = pack_time(Int(local.tm_hour), Int(local.tm_min), Int(local.tm_sec));
}

Int unpack_stamp(std::uint16_t date, std::uint16_t time, std::int64_t* seconds) {
  int day = date & 0x1F;
  int month = (date >> 5) & 0x0F;
  int year = 1980 + (date >> 9);
  int second = (time & 0x1F) * 2;
  int minute = (time >> 5) & 0x3F;
  int hour = time >> 11;
  if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
    return -1;
  }
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  time_t moment = mktime(&local);
  if (moment == time_t(-1)) return -1;
  *seconds = std::int64_t(moment);
  return 0;
}

namespace {

struct tm now_local(long* nanoseconds) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local = {};
  localtime_r(&now.tv_sec, &local);
  *nanoseconds = now.tv_nsec;
  return local;
}

}  // namespace

ClockDate local_date() {
  long nanoseconds;
  struct tm local = now_local(&nanoseconds);
  return ClockDate{std::uint8_t(local.tm_mday), std::uint8_t(local.tm_mon + 1),
                   std::uint16_t(local.tm_year + 1900), std::uint8_t(local.tm_wday)};
}

ClockTime local_time() {
  long nanoseconds;
  struct tm local = now_local(&nanoseconds);
  return ClockTime{std::uint8_t(local.tm_hour), std::uint8_t(local.tm_min),
                   std::uint8_t(local.tm_sec), std::uint8_t(nanoseconds / 10000000)};
}

std::int32_t local_utc_offset_minutes() {
  long nanoseconds;
  struct tm local = now_local(&nanoseconds);
  return std::int32_t(local.tm_gmtoff / 60);
}

void sleep_milliseconds(std::int32_t milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec rest = {milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

void ring_bell() {
  // Never into standard output, which the board may capture.
  if (isatty(2) != 1) return;
  static const char bell = '\a';
  ssize_t ignored = write(2, &bell, 1);
  (void)ignored;
}

void* allocate_block(std::int32_t size) {
  if (size <= 0) return nullptr;
  return std::malloc(size_t(size));
}

void release_block(void* block) { std::free(block); }

std::uint32_t process_id() { return std::uint32_t(getpid()); }

bool has_manual_pages() { return true; }

}  // namespace host
