// (tests/platform/share_posix_test.cpp)
// Sharing modes: a second open is let in or refused by the first one's
// access and denials, whether the first is held in this process or another;
// the locks are always on the file the name stands for.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "tests/support/child_holder.h"
#include "tests/support/temp_dir.h"

namespace {

struct Case {
  const char* what;
  const char* held_mode;
  ShareMode held_share;
  const char* mode;
  ShareMode share;
  bool opens;
};

// DOS rules: an open is refused when it would do what the holder denies, or
// deny what the holder does. Every open denies writing.
const Case Cases[] = {
    {"exclusive holder keeps a reader out", "r+b", DenyReadWrite, "rb", DenyWrite, false},
    {"exclusive holder keeps a text reader out", "rb", DenyReadWrite, "rt", DenyWrite, false},
    {"exclusive holder keeps a writer out", "r+b", DenyReadWrite, "wt", DenyReadWrite, false},
    {"readers share under DenyWrite", "rb", DenyWrite, "rt", DenyWrite, true},
    {"DenyWrite keeps a writer out", "rt", DenyWrite, "r+b", DenyReadWrite, false},
    {"DenyWrite keeps an appender out", "rb", DenyWrite, "at", DenyWrite, false},
    {"a reader cannot deny reading to a reader", "rb", DenyWrite, "rb", DenyReadWrite, false},
    {"an appender keeps readers out", "at", DenyWrite, "rt", DenyWrite, false},
    {"a writer keeps a writer out", "wb", DenyWrite, "wb", DenyWrite, false},
};

const std::string Contents = "board file list\n";

void check_second_open(const Case& c, const std::string& path) {
  Stream* s = open_shared(path.c_str(), c.mode, c.share);
  EXPECT_EQ(c.opens, s != nullptr);
  if (s != nullptr) stream_close(s);
}

TEST(OpenShared, SecondOpenInSameProcess) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.file("FILES.BBS");
    write_file(path, Contents);
    Stream* held = open_shared(path.c_str(), c.held_mode, c.held_share);
    ASSERT_NE(nullptr, held);
    check_second_open(c, path);
    if (c.held_mode[0] != 'w') {
      // A refused "wt" must not have cut the file.
      EXPECT_EQ(Contents, read_file(path));
    }
    EXPECT_EQ(0, stream_close(held));
    // Once the holder is gone, everyone is let in.
    Stream* after = open_shared(path.c_str(), c.mode, c.share);
    EXPECT_NE(nullptr, after);
    if (after != nullptr) stream_close(after);
  }
}

TEST(OpenShared, SecondOpenWhileAnotherProcessHolds) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = dir.file("FILES.BBS");
    write_file(path, Contents);
    {
      ChildHolder held(path, c.held_mode, c.held_share);
      ASSERT_TRUE(held.opened());
      check_second_open(c, path);
      if (c.held_mode[0] != 'w') {
        EXPECT_EQ(Contents, read_file(path));
      }
    }
    // The holder's exit let go of its locks.
    Stream* after = open_shared(path.c_str(), c.mode, c.share);
    EXPECT_NE(nullptr, after);
    if (after != nullptr) stream_close(after);
  }
}

TEST(OpenShared, RefusedOpenLeavesNothingOpen) {
  TempDir dir;
  std::string path = dir.file("PIC.GIF");
  write_file(path, "GIF89a");
  Stream* held = open_shared(path.c_str(), "r+b", DenyReadWrite);
  ASSERT_NE(nullptr, held);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(nullptr, open_shared(path.c_str(), "rb", DenyWrite));
  // Only the holder is left to close.
  EXPECT_EQ(1, close_all_files());
}

TEST(OpenShared, SharingHoldsThroughDifferentlyCasedNames) {
  TempDir dir;
  write_file(dir.file("pic.gif"), "GIF89a");
  Stream* held = open_shared(dir.file("pic.gif").c_str(), "r+b", DenyReadWrite);
  ASSERT_NE(nullptr, held);
  EXPECT_EQ(nullptr, open_shared(dir.file("PIC.GIF").c_str(), "rb", DenyWrite));
  stream_close(held);
}

// The bytes of the file a stream holds, from its start.
std::string held_bytes(Stream* s) {
  std::string got;
  if (stream_seek(s, 0, SeekStart) != 0) return "<no seek>";
  for (Int c = stream_getc(s); c != StreamEof; c = stream_getc(s)) got += char(c);
  return got;
}

TEST(OpenShared, NameReplacedByAnotherProcessOpensTheNewFile) {
  TempDir dir;
  write_file(dir.file("Pic.Gif"), "old graphic");
  write_file(dir.file("~PIXVET.CMT"), "new graphic");
  Stream* old = open_shared(dir.file("PIC.GIF").c_str(), "r+b", DenyReadWrite);
  ASSERT_NE(nullptr, old);
  pid_t child = fork();
  if (child == 0) {
    _exit(replace_file(dir.file("~PIXVET.CMT").c_str(), dir.file("PIC.GIF").c_str(), nullptr) == 0
              ? 0
              : 1);
  }
  int status = -1;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ(0, status);
  // The lock on the old file is no lock on the name any more.
  Stream* fresh = open_shared(dir.file("PIC.GIF").c_str(), "r+b", DenyReadWrite);
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ("new graphic", held_bytes(fresh));
  EXPECT_EQ("old graphic", held_bytes(old));
  // And the new file's own lock holds.
  EXPECT_EQ(nullptr, open_shared(dir.file("PIC.GIF").c_str(), "rb", DenyWrite));
  EXPECT_EQ(0, stream_close(fresh));
  EXPECT_EQ(0, stream_close(old));
}

// True when process pid has the file of info open.
bool has_open(pid_t pid, const struct stat& info) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = opendir(fds.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (struct dirent* entry = readdir(listing)) {
    struct stat open_file;
    if (entry->d_name[0] == '.') continue;
    if (stat((fds + "/" + entry->d_name).c_str(), &open_file) == 0 &&
        open_file.st_dev == info.st_dev && open_file.st_ino == info.st_ino) {
      found = true;
    }
  }
  closedir(listing);
  return found;
}

TEST(OpenShared, NameReplacedWhileTheOpenWaitsForItsLocksOpensTheNewFile) {
  // The open has the old file and waits to take its locks; meanwhile another
  // process puts a new file in the name's place. The open must end up
  // holding the new file, which the name now stands for.
  TempDir dir;
  write_file(dir.file("Pic.Gif"), "old graphic");
  write_file(dir.file("~PIXVET.CMT"), "new graphic");
  struct stat old_file;
  ASSERT_EQ(0, stat(dir.file("Pic.Gif").c_str(), &old_file));
  int gate = open(dir.file("Pic.Gif").c_str(), O_RDONLY);  // keeps the lock step waiting
  ASSERT_GE(gate, 0);
  ASSERT_EQ(0, flock(gate, LOCK_EX));

  int ready[2], answer[2], release[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(answer));
  ASSERT_EQ(0, pipe(release));
  pid_t child = fork();
  if (child == 0) {
    close(gate);  // a copy of ours: the flock stays with the parent
    close(ready[0]);
    close(answer[0]);
    close(release[1]);
    if (write(ready[1], "r", 1) != 1) _exit(2);
    Stream* s = open_shared(dir.file("PIC.GIF").c_str(), "rb", DenyReadWrite);
    std::string got = s != nullptr ? held_bytes(s) : "<not opened>";
    if (write(answer[1], got.data(), got.size()) < 0) _exit(2);
    close(answer[1]);
    char go;
    if (read(release[0], &go, 1) < 0) _exit(2);
    _exit(0);
  }
  close(ready[1]);
  close(answer[1]);
  close(release[0]);
  char signal;
  ASSERT_EQ(1, read(ready[0], &signal, 1));
  bool waiting = false;
  for (int i = 0; i < 2000 && !waiting; ++i) {
    waiting = has_open(child, old_file);
    if (!waiting) usleep(100);
  }
  EXPECT_TRUE(waiting);
  ASSERT_EQ(0, rename(dir.file("~PIXVET.CMT").c_str(), dir.file("Pic.Gif").c_str()));
  ASSERT_EQ(0, flock(gate, LOCK_UN));

  std::string got;
  char buffer[64];
  for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;) got.append(buffer, size_t(n));
  EXPECT_EQ("new graphic", got);
  // The child's locks are on the file the name stands for.
  EXPECT_EQ(nullptr, open_shared(dir.file("PIC.GIF").c_str(), "rb", DenyWrite));
  close(release[1]);
  int status = -1;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_EQ(0, status);
  close(ready[0]);
  close(answer[0]);
  close(gate);
  Stream* after = open_shared(dir.file("PIC.GIF").c_str(), "rb", DenyWrite);
  EXPECT_NE(nullptr, after);
  EXPECT_EQ(1, close_all_files());
}

}  // namespace
