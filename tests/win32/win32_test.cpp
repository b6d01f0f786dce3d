// (tests/win32/win32_test.cpp)
// The Windows form of the host layer: sharing the system enforces, names
// that would reach a device or another file, and the safe rewrite when
// another process holds the file in a way that makes its last step fail.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"
#include "vocabulary/work_file.h"

namespace {

// What another process would hold: a plain Win32 handle of the file.
struct ForeignHandle {
  ForeignHandle(const std::string& path, DWORD access, DWORD sharing)
      : handle(CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ForeignHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE handle;
};

// The full path in the form that reaches any name, devices' words included.
// Only the directory is made full by the system, which would turn the name
// itself into the device's.
std::string verbatim(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  std::string directory = path.substr(0, cut);
  char buffer[MAX_PATH + 1];
  DWORD length = GetFullPathNameA(directory.c_str(), sizeof buffer, buffer, nullptr);
  std::string full = "\\\\?\\" + std::string(buffer, length) + "\\" + path.substr(cut + 1);
  for (char& c : full) {
    if (c == '/') c = '\\';
  }
  return full;
}

void write_verbatim(const std::string& path, const std::string& bytes) {
  HANDLE handle = CreateFileA(verbatim(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, handle) << path;
  DWORD written = 0;
  WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(handle);
}

bool exists_verbatim(const std::string& path) {
  return GetFileAttributesA(verbatim(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(Win32Sharing, TheSystemRefusesWhatTheSharingModesDeny) {
  struct Case {
    const char* first_mode;
    ShareMode first_share;
    const char* second_mode;
    ShareMode second_share;
    bool second_opens;
  };
  const Case cases[] = {
      {"rb", DenyReadWrite, "rb", DenyWrite, false}, {"r+b", DenyReadWrite, "rt", DenyWrite, false},
      {"rt", DenyWrite, "rb", DenyWrite, true},      {"rt", DenyWrite, "at", DenyWrite, false},
      {"at", DenyWrite, "rt", DenyWrite, false},     {"rb", DenyWrite, "r+b", DenyReadWrite, false},
  };
  TempDir dir;
  const std::string path = dir.file("LIST.BBS");
  write_file(path, "one\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first_mode) + " then " + c.second_mode);
    Stream* first = open_shared(path.c_str(), c.first_mode, c.first_share);
    ASSERT_NE(nullptr, first);
    Stream* second = open_shared(path.c_str(), c.second_mode, c.second_share);
    EXPECT_EQ(c.second_opens, second != nullptr);
    if (second != nullptr) stream_close(second);
    stream_close(first);
  }
  EXPECT_EQ("one\r\n", read_file(path));
}

TEST(Win32Sharing, AFileHeldByAnotherWithoutSharingIsRefusedAndKept) {
  TempDir dir;
  const std::string path = dir.file("PIC.GIF");
  write_file(path, "GIF89a");
  {
    ForeignHandle other(path, GENERIC_READ, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, other.handle);
    EXPECT_EQ(nullptr, open_shared(path.c_str(), "rb", DenyWrite));
    EXPECT_EQ(nullptr, open_shared(path.c_str(), "wb", DenyReadWrite));
  }
  EXPECT_EQ("GIF89a", read_file(path));
  Stream* after = open_shared(path.c_str(), "rb", DenyReadWrite);
  EXPECT_NE(nullptr, after);
  if (after != nullptr) stream_close(after);
}

// Windows would open the device for CON.GIF and the file PIC.GIF for
// "PIC.GIF."; every path service refuses them instead, so that such an
// upload stays as it is. The search hands them out all the same, as names
// no call opens, so that the run can tell of them.
TEST(Win32Names, DeviceWordsAndTrailingDotsOrBlanksAreRefused) {
  const char* const names[] = {"CON",      "con.gif",  "NUL.TXT",  "Aux",      "prn.jpg", "COM1",
                               "com9.gif", "LPT1.BMP", "NUL .GIF", "PIC.GIF.", "PIC.GIF "};
  TempDir dir;
  write_file(dir.file("PIC.GIF"), "plain");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    write_verbatim(path, "upload");
    EXPECT_EQ(nullptr, open_shared(path.c_str(), "rb", DenyWrite));
    EXPECT_EQ(nullptr, open_shared(path.c_str(), "wb", DenyReadWrite));
    FileId id;
    EXPECT_NE(0, path_file_id(path.c_str(), &id));
    EXPECT_NE(0, test_writable(path.c_str()));
    EXPECT_NE(0, delete_file(path.c_str()));
    EXPECT_NE(0, rename_file(path.c_str(), dir.file("OTHER.BAD").c_str()));
    EXPECT_NE(0, rename_file(dir.file("PIC.GIF").c_str(), path.c_str()));
    EXPECT_NE(0, set_current_directory((path + "/").c_str()));
    EXPECT_TRUE(exists_verbatim(path));
  }
  // Also as a directory on the way.
  EXPECT_EQ(nullptr, open_shared(dir.file("CON/PIC.GIF").c_str(), "rb", DenyWrite));

  std::vector<std::string> found;
  SearchRecord record;
  const std::string spec = dir.file("*.*");
  for (Int more = find_first(spec.c_str(), &record); more == 0; more = find_next(&record)) {
    found.push_back(record.name);
  }
  find_close(&record);
  std::vector<std::string> want(std::begin(names), std::end(names));
  want.push_back("PIC.GIF");
  std::sort(want.begin(), want.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(want, found);
  for (const char* name : names) EXPECT_FALSE(openable_name(name)) << name;
  EXPECT_TRUE(openable_name("PIC.GIF"));
  EXPECT_EQ("plain", read_file(dir.file("PIC.GIF")));
  for (const char* name : names) {
    EXPECT_TRUE(exists_verbatim(dir.file(name))) << name;
    // Gone before the scratch directory's cleanup, which knows no other way
    // to them than the device's.
    DeleteFileA(verbatim(dir.file(name)).c_str());
  }
}

TEST(Win32Names, OrdinaryNamesNearTheDeviceWordsStayUsable) {
  const char* const names[] = {"CONSOLE.GIF", "COM10.GIF", "LPT.JPG", "NULL", "XCON.BMP", "COM0"};
  TempDir dir;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    Stream* s = open_shared(path.c_str(), "wb", DenyReadWrite);
    ASSERT_NE(nullptr, s);
    stream_puts(s, "x");
    EXPECT_EQ(0, stream_close(s));
    EXPECT_EQ("x", read_file(path));
    EXPECT_EQ(0, delete_file(path.c_str()));
  }
}

// The rewrite's last step moves the held old file aside to make way, as
// Windows replaces no open file. A file under that aside name (another
// process's, held without sharing, or one a stopped run left) makes the
// step fail: the old file stays whole under its name, the other is not
// touched, and the work file is dropped.
TEST(Win32Rewrite, ReplaceRefusedByAForeignHolderKeepsTheOldFile) {
  for (bool foreign_holder : {true, false}) {
    SCOPED_TRACE(foreign_holder ? "held by another" : "left by a stopped run");
    TempDir dir;
    ScopedDirectory here(dir.path());
    write_file(dir.file("sunset.gif"), "old bytes");
    write_file(dir.file("~PIXVET.OLD"), "someone else's");
    Stream* held = open_shared("sunset.gif", "r+b", DenyReadWrite);
    ASSERT_NE(nullptr, held);
    WorkFile work;
    ASSERT_EQ(0, open_work_file(&work, "~PIXVET.CMT", "wb"));
    stream_puts(work.stream, "new bytes");
    ASSERT_EQ(0, stream_sync(work.stream));
    {
      ForeignHandle other(foreign_holder ? dir.file("~PIXVET.OLD") : std::string("NONE"),
                          GENERIC_READ, 0);
      ASSERT_EQ(foreign_holder, other.handle != INVALID_HANDLE_VALUE);
      EXPECT_NE(0, finish_work_file(&work, "~PIXVET.CMT", "sunset.gif", held));
      EXPECT_EQ(0, drop_work_file(&work, "~PIXVET.CMT"));
    }
    EXPECT_EQ(0, stream_close(held));
    EXPECT_EQ("old bytes", read_file(dir.file("sunset.gif")));
    EXPECT_EQ("someone else's", read_file(dir.file("~PIXVET.OLD")));
    EXPECT_FALSE(file_exists(dir.file("~PIXVET.CMT")));
  }
}

TEST(Win32Rewrite, ReplaceOfAHeldFileTakesItsNameAndAttributes) {
  struct Case {
    const char* what;
    DWORD attributes;
  };
  const Case cases[] = {{"ordinary", FILE_ATTRIBUTE_ARCHIVE},
                        {"read-only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScopedDirectory here(dir.path());
    write_file(dir.file("Sunset.Gif"), "old bytes");
    // Held as the rewrite holds it, before the attribute that would refuse
    // the write open is set.
    Stream* held = open_shared("SUNSET.GIF", "rb", DenyReadWrite);
    ASSERT_NE(nullptr, held);
    ASSERT_NE(0, SetFileAttributesA("Sunset.Gif", c.attributes));
    WorkFile work;
    ASSERT_EQ(0, open_work_file(&work, "~PIXVET.CMT", "wb"));
    stream_puts(work.stream, "new bytes");
    ASSERT_EQ(0, stream_sync(work.stream));
    EXPECT_EQ(0, finish_work_file(&work, "~PIXVET.CMT", "Sunset.Gif", held));
    stream_close(held);
    stream_close(work.stream);
    EXPECT_EQ("new bytes", read_file(dir.file("Sunset.Gif")));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("*", &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    std::vector<std::string> names;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);
    EXPECT_EQ(std::vector<std::string>{"Sunset.Gif"}, names);
    EXPECT_EQ(c.attributes & FILE_ATTRIBUTE_READONLY,
              GetFileAttributesA("Sunset.Gif") & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA("Sunset.Gif", FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(Win32Paths, TrueNameGivesTheSpellingOnDiskInTheFormGiven) {
  TempDir dir;
  make_directory(dir.file("Up"));
  write_file(dir.file("Up/Pic.Gif"), "x");
  char buffer[MaxPath + 1];
  ScopedDirectory here(dir.path());
  ASSERT_EQ(0, true_name("UP\\PIC.GIF", buffer, sizeof buffer));
  EXPECT_STREQ("Up\\Pic.Gif", buffer);
  ASSERT_EQ(0, true_name("up/pic.gif", buffer, sizeof buffer));
  EXPECT_STREQ("Up/Pic.Gif", buffer);
  ASSERT_EQ(0, true_name("UP\\NEW.GIF", buffer, sizeof buffer));
  EXPECT_STREQ("Up\\NEW.GIF", buffer);
}

TEST(Win32Paths, CurrentDirectoryHasADriveAndAPathLongerThanTheLimitIsRefused) {
  char buffer[MaxPath + 1];
  ASSERT_EQ(0, get_current_directory(buffer, sizeof buffer));
  EXPECT_EQ(':', buffer[1]);
  EXPECT_EQ('\\', buffer[2]);
  const std::string long_name(std::size_t(MaxPath) + 1, 'A');
  EXPECT_EQ(nullptr, open_shared(long_name.c_str(), "wb", DenyReadWrite));
  FileId id;
  EXPECT_NE(0, path_file_id(long_name.c_str(), &id));
}

TEST(Win32Stamps, StampSetOnAnOpenFileIsReadBackAfterTheClose) {
  TempDir dir;
  const std::string path = dir.file("PIC.GIF");
  const std::uint16_t date = pack_date(1996, 5, 17);
  const std::uint16_t time = pack_time(13, 45, 30);
  Stream* s = open_shared(path.c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  stream_puts(s, "GIF89a");
  ASSERT_EQ(0, stream_flush(s));
  ASSERT_EQ(0, set_file_stamp(s, date, time));
  ASSERT_EQ(0, stream_close(s));
  s = open_shared(path.c_str(), "rb", DenyWrite);
  ASSERT_NE(nullptr, s);
  std::uint16_t got_date = 0;
  std::uint16_t got_time = 0;
  EXPECT_EQ(0, get_file_stamp(s, &got_date, &got_time));
  stream_close(s);
  EXPECT_EQ(date, got_date);
  EXPECT_EQ(time, got_time);
}

}  // namespace
