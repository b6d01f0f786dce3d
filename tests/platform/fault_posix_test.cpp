// (tests/platform/fault_posix_test.cpp)
// The fault seam: each file operation is counted by the call it names, and
// failing it fails that call as the system would, leaving the file as it
// was. The console is never counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "tests/platform/file_state.h"
#include "tests/support/console_capture.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

// One scratch directory with a file, and the stream a case works on.
struct Scene {
  TempDir dir;
  std::string path = dir.file("Pic.Gif");
  Stream* s = nullptr;
};

// Opens the scene's file with bytes already written and still buffered.
void hold_pending(Scene* scene) {
  scene->s = open_shared(scene->path.c_str(), "r+b", DenyReadWrite);
  ASSERT_NE(nullptr, scene->s);
  ASSERT_EQ(3, stream_write(scene->s, "NEW", 3));
}

void hold(Scene* scene, const char* mode) {
  scene->s = open_shared(scene->path.c_str(), mode, DenyReadWrite);
  ASSERT_NE(nullptr, scene->s);
}

struct Case {
  FileOperation operation;
  const char* what;
  std::function<void(Scene*)> prepare;
  // The call that the operation names; true when it succeeded.
  std::function<bool(Scene*)> call;
  // What else a failed call must have done, besides leaving the files and
  // the current directory as they were.
  std::function<void(Scene*)> failed;
};

const Case Cases[] = {
    {FileOperation::Open, "open_shared \"wt\" on an existing file", nullptr,
     [](Scene* scene) {
       scene->s = open_shared(scene->path.c_str(), "wt", DenyReadWrite);
       return scene->s != nullptr;
     },
     nullptr},
    {FileOperation::Open, "open_shared \"wb\" on a missing file", nullptr,
     [](Scene* scene) {
       scene->s = open_shared(scene->dir.file("NEW.GIF").c_str(), "wb", DenyReadWrite);
       return scene->s != nullptr;
     },
     nullptr},
    {FileOperation::Read, "the first read fills the buffer",
     [](Scene* scene) { hold(scene, "rb"); },
     [](Scene* scene) { return stream_getc(scene->s) == 'o'; },
     [](Scene* scene) {
       // Told apart from the end of the file by the error indicator.
       EXPECT_EQ(1, stream_error(scene->s));
     }},
    {FileOperation::Read, "a text line read", [](Scene* scene) { hold(scene, "rt"); },
     [](Scene* scene) {
       char line[16];
       return stream_gets(line, sizeof line, scene->s) != nullptr;
     },
     [](Scene* scene) { EXPECT_EQ(1, stream_error(scene->s)); }},
    {FileOperation::Write, "a seek writes the buffer out", hold_pending,
     [](Scene* scene) { return stream_seek(scene->s, 0, SeekStart) == 0; },
     [](Scene* scene) {
       EXPECT_EQ(1, stream_error(scene->s));
       EXPECT_EQ(0, stream_close(scene->s));  // nothing is left to write
       scene->s = nullptr;
     }},
    {FileOperation::Flush, "stream_flush", hold_pending,
     [](Scene* scene) { return stream_flush(scene->s) == 0; },
     [](Scene* scene) {
       EXPECT_EQ(1, stream_error(scene->s));
       EXPECT_EQ(0, stream_close(scene->s));  // the bytes are lost, not written later
       scene->s = nullptr;
     }},
    {FileOperation::Sync, "stream_sync", [](Scene* scene) { hold(scene, "r+b"); },
     [](Scene* scene) { return stream_sync(scene->s) == 0; },
     [](Scene* scene) { EXPECT_EQ(1, stream_error(scene->s)); }},
    {FileOperation::Close, "stream_close", hold_pending,
     [](Scene* scene) {
       Int result = stream_close(scene->s);
       scene->s = nullptr;
       return result == 0;
     },
     [](Scene*) {
       // The stream is gone all the same, with its locks.
       EXPECT_EQ(0, close_all_files());
     }},
    {FileOperation::Rename, "rename_file", nullptr,
     [](Scene* scene) {
       return rename_file(scene->path.c_str(), scene->dir.file("PIC.BAD").c_str()) == 0;
     },
     nullptr},
    {FileOperation::Replace, "replace_file",
     [](Scene* scene) { write_file(scene->dir.file("~PIXVET.CMT"), "new"); },
     [](Scene* scene) {
       return replace_file(scene->dir.file("~PIXVET.CMT").c_str(), scene->path.c_str(), nullptr) ==
              0;
     },
     nullptr},
    {FileOperation::Sync, "replace_file puts the new file on the disk",
     [](Scene* scene) { write_file(scene->dir.file("~PIXVET.CMT"), "new"); },
     [](Scene* scene) {
       return replace_file(scene->dir.file("~PIXVET.CMT").c_str(), scene->path.c_str(), nullptr) ==
              0;
     },
     nullptr},
    {FileOperation::CopyRights, "replace_file copies the rights",
     [](Scene* scene) { write_file(scene->dir.file("~PIXVET.CMT"), "new"); },
     [](Scene* scene) {
       return replace_file(scene->dir.file("~PIXVET.CMT").c_str(), scene->path.c_str(), nullptr) ==
              0;
     },
     nullptr},
    {FileOperation::Delete, "delete_file", nullptr,
     [](Scene* scene) { return delete_file(scene->path.c_str()) == 0; }, nullptr},
    {FileOperation::Truncate, "open_shared \"wb\" cuts an existing file", nullptr,
     [](Scene* scene) {
       scene->s = open_shared(scene->path.c_str(), "wb", DenyReadWrite);
       return scene->s != nullptr;
     },
     nullptr},
    {FileOperation::SetSize, "set_file_size", [](Scene* scene) { hold(scene, "r+b"); },
     [](Scene* scene) { return set_file_size(scene->s, 2) == 0; },
     [](Scene* scene) { EXPECT_EQ(11, file_length(scene->s)); }},
    {FileOperation::SetStamp, "set_file_stamp", [](Scene* scene) { hold(scene, "r+b"); },
     [](Scene* scene) {
       return set_file_stamp(scene->s, pack_date(1996, 3, 7), pack_time(14, 5, 8)) == 0;
     },
     nullptr},
    {FileOperation::ChangeDirectory, "set_current_directory",
     [](Scene* scene) { make_directory(scene->dir.file("Up")); },
     [](Scene* scene) { return set_current_directory(scene->dir.file("UP").c_str()) == 0; },
     nullptr},
    {FileOperation::Search, "find_first", nullptr,
     [](Scene* scene) {
       SearchRecord record;
       Int result = find_first(scene->dir.file("*.GIF").c_str(), &record);
       EXPECT_EQ(result == 0, record.search != nullptr);
       find_close(&record);
       return result == 0;
     },
     nullptr},
};

// The stamp too, which directory_state leaves out.
std::string with_stamp(const Scene& scene) {
  struct stat info;
  if (stat(scene.path.c_str(), &info) != 0) return directory_state(scene.dir.path());
  return directory_state(scene.dir.path()) + " mtime " + std::to_string(info.st_mtime);
}

void set_scene(Scene* scene) {
  write_file(scene->path, "old bytes\r\n");
  // A stamp no call would give it by chance.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  utimensat(AT_FDCWD, scene->path.c_str(), times, 0);
}

TEST(FileFaults, EachOperationIsCountedByTheCallItNames) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    Scene scene;
    set_scene(&scene);
    FaultPlan plan;
    if (c.prepare) c.prepare(&scene);
    const long before = plan.calls_of(c.operation);
    EXPECT_TRUE(c.call(&scene));
    EXPECT_EQ(before + 1, plan.calls_of(c.operation));
    EXPECT_FALSE(plan.fired());
    close_all_files();
    ASSERT_EQ(0, chdir(here));
  }
}

TEST(FileFaults, FailedOperationFailsItsCallAndLeavesTheFile) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    Scene scene;
    set_scene(&scene);
    FaultPlan plan;
    if (c.prepare) c.prepare(&scene);
    const std::string before = with_stamp(scene);
    plan.fail_call_of(c.operation, plan.calls_of(c.operation) + 1);
    EXPECT_FALSE(c.call(&scene));
    EXPECT_TRUE(plan.fired());
    EXPECT_EQ(c.operation, plan.failed_operation());
    if (c.failed) c.failed(&scene);
    char after[4096];
    ASSERT_NE(nullptr, getcwd(after, sizeof after));
    EXPECT_STREQ(here, after);
    close_all_files();
    EXPECT_EQ(before, with_stamp(scene));
    ASSERT_EQ(0, chdir(here));
  }
}

// A file that an open to write anew makes is empty and is never cut, so a
// cut that fails cannot leave the run's own new file behind.
TEST(FileFaults, FileMadeByAnOpenIsNeverCut) {
  for (const char* mode : {"wb", "w+b", "wt"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    FaultPlan plan;
    plan.fail_from(FileOperation::Truncate, 1);
    Stream* s = open_shared(dir.file("~PIXVET.CMT").c_str(), mode, DenyReadWrite);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, plan.calls_of(FileOperation::Truncate));
    EXPECT_EQ(0, stream_close(s));
    EXPECT_EQ("", read_file(dir.file("~PIXVET.CMT")));
  }
}

TEST(FileFaults, ConsoleIsNeverCounted) {
  ConsoleCapture capture;
  FaultPlan plan;
  plan.fail_from(FileOperation::Write, 1);
  stream_puts(console(), "line\n");
  stream_printf(console(), "%d", 42);
  EXPECT_EQ(0, stream_flush(console()));
  EXPECT_EQ(0, stream_sync(console()));
  EXPECT_EQ(0, stream_close(console()));
  EXPECT_EQ(0, close_all_files());
  EXPECT_EQ(0, plan.calls());
  EXPECT_EQ(0, stream_error(console()));
  EXPECT_EQ("line\r\n42", capture.text());
}

TEST(StreamSync, WritesOutAndKeepsTheStreamUsable) {
  TempDir dir;
  Stream* s = open_shared(dir.file("~PIXVET.CMT").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(5, stream_write(s, "GIF89", 5));
  EXPECT_EQ(0, stream_sync(s));
  EXPECT_EQ("GIF89", read_file(dir.file("~PIXVET.CMT")));  // out before the close
  EXPECT_EQ('a', stream_putc(s, 'a'));
  EXPECT_EQ(6, stream_tell(s));
  EXPECT_EQ(0, stream_error(s));
  EXPECT_EQ(0, stream_close(s));
  EXPECT_EQ("GIF89a", read_file(dir.file("~PIXVET.CMT")));
  EXPECT_EQ(StreamEof, stream_sync(nullptr));

  // Bytes that could not be written out are no sync.
  Stream* full = open_shared(dir.file("FULL.BIN").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, full);
  FaultPlan plan;
  plan.fail_from(FileOperation::Write, 1, ENOSPC);
  ASSERT_EQ(3, stream_write(full, "abc", 3));
  EXPECT_EQ(StreamEof, stream_sync(full));
  EXPECT_EQ(0, plan.calls_of(FileOperation::Sync));
  EXPECT_EQ(1, stream_error(full));
  stream_close(full);
  EXPECT_EQ("", read_file(dir.file("FULL.BIN")));
}

}  // namespace
