// (tests/platform/path_posix_test.cpp)
// Program paths in the POSIX form: case-insensitive and case-preserving names,
// both separators, the drive letter, the read-only attribute, rename,
// delete and replace, file identities, the current directory, split_path
// and the program's own path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/file_state.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

std::string backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string read_through(const std::string& path) {
  Stream* s = open_shared(path.c_str(), "rb", DenyWrite);
  if (s == nullptr) return "<none>";
  std::string got;
  for (Int c = stream_getc(s); c != StreamEof; c = stream_getc(s)) got += char(c);
  stream_close(s);
  return got;
}

// The names in a directory, sorted, as on disk.
std::string listing(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  std::string all;
  for (const std::string& name : names) all += name + " ";
  return all;
}

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_directory(dir.file("Up"));
    write_file(dir.file("Up/Pic.Gif"), "gif");
  }
  TempDir dir;
};

TEST_F(PathTest, OpenFindsNamesWhateverTheirCase) {
  const std::string spellings[] = {
      dir.file("Up/Pic.Gif"),
      dir.file("UP/PIC.GIF"),
      dir.file("up/pic.gif"),
      backslashed(dir.file("UP/PIC.GIF")),
      "C:" + backslashed(dir.file("UP/PIC.GIF")),
      dir.path() + "\\Up/pic.GIF",
  };
  for (const std::string& path : spellings) {
    SCOPED_TRACE(path);
    EXPECT_EQ("gif", read_through(path));
  }
  ScopedDirectory here(dir.file("Up"));
  EXPECT_EQ("gif", read_through("PIC.GIF"));
  EXPECT_EQ("gif", read_through("C:PIC.GIF"));
  EXPECT_EQ("gif", read_through("..\\UP\\PIC.GIF"));
}

TEST_F(PathTest, ExactSpellingWinsOverATwin) {
  write_file(dir.file("Up/PIC.GIF"), "twin");
  EXPECT_EQ("gif", read_through(dir.file("Up/Pic.Gif")));
  EXPECT_EQ("twin", read_through(dir.file("Up/PIC.GIF")));
  // No exact match: the first twin in byte order.
  EXPECT_EQ("twin", read_through(dir.file("UP/pic.gif")));
}

TEST_F(PathTest, CreatedFileTakesTheCaseGivenInAnExistingDirectory) {
  Stream* s = open_shared(dir.file("UP/New.Txt").c_str(), "wt", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  stream_close(s);
  EXPECT_EQ("New.Txt Pic.Gif ", listing(dir.file("Up")));
  // A rewrite through another spelling reuses the file on disk.
  Stream* w = open_shared(dir.file("UP/PIC.GIF").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, w);
  stream_puts(w, "new");
  stream_close(w);
  EXPECT_EQ("New.Txt Pic.Gif ", listing(dir.file("Up")));
  EXPECT_EQ("new", read_file(dir.file("Up/Pic.Gif")));
}

// The program spells its work names one way only; a file of another case
// is some other program's, never taken for the work file.
TEST_F(PathTest, WorkNamesAreFoundByTheirOwnSpellingOnly) {
  write_file(dir.file("Up/~pixvet.cmt"), "not ours");
  FileId id;
  EXPECT_EQ(-1, path_file_id(dir.file("UP/~PIXVET.CMT").c_str(), &id));
  EXPECT_NE(0, delete_file(dir.file("UP/~PIXVET.CMT").c_str()));
  Stream* work = open_shared(dir.file("UP/~PIXVET.CMT").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, work);
  stream_puts(work, "ours");
  stream_close(work);
  EXPECT_EQ("Pic.Gif ~PIXVET.CMT ~pixvet.cmt ", listing(dir.file("Up")));
  EXPECT_EQ("ours", read_through(dir.file("UP/~PIXVET.CMT")));
  EXPECT_EQ("not ours", read_file(dir.file("Up/~pixvet.cmt")));
}

TEST_F(PathTest, MissingDirectoryFailsAndCreatesNothing) {
  EXPECT_EQ(nullptr, open_shared(dir.file("NONE/X.TXT").c_str(), "wt", DenyReadWrite));
  EXPECT_EQ(nullptr, open_shared(dir.file("Up/Pic.Gif/X").c_str(), "wt", DenyReadWrite));
  EXPECT_EQ(nullptr, open_shared((dir.file("Up/Pic.Gif") + "\\").c_str(), "rb", DenyWrite));
  EXPECT_EQ("Up ", listing(dir.path()));
}

TEST_F(PathTest, PathLengthIsTheBuildsLimit) {
  // A relative path of exactly MaxPath characters opens; one more does not.
  ScopedDirectory here(dir.path());
  make_directory(dir.file("SUB"));
  std::string name(size_t(MaxPath) - 4, 'N');
  std::string longest = "SUB/" + name;
  ASSERT_EQ(size_t(MaxPath), longest.size());
  Stream* s = open_shared(longest.c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  stream_close(s);
  std::string longer = "SUB//" + name;
  EXPECT_EQ(nullptr, open_shared(longer.c_str(), "rb", DenyWrite));
  EXPECT_EQ(-1, test_writable(longer.c_str()));
  EXPECT_EQ(0, test_writable(longest.c_str()));
}

TEST_F(PathTest, ReadOnlyFileRefusesEveryWriteEvenForRoot) {
  std::string path = dir.file("Up/Pic.Gif");
  chmod(path.c_str(), 0444);
  for (const char* mode : {"wt", "wb", "at", "r+b"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(nullptr, open_shared(dir.file("UP/PIC.GIF").c_str(), mode, DenyReadWrite));
  }
  EXPECT_EQ("gif", read_file(path));
  EXPECT_EQ("gif", read_through(dir.file("UP/PIC.GIF")));
  EXPECT_EQ(-1, test_writable(dir.file("UP/PIC.GIF").c_str()));
  EXPECT_NE(0, delete_file(dir.file("UP/PIC.GIF").c_str()));
  EXPECT_TRUE(file_exists(path));
}

TEST_F(PathTest, TestWritable) {
  EXPECT_EQ(0, test_writable(dir.file("UP/PIC.GIF").c_str()));
  EXPECT_EQ(-1, test_writable(dir.file("UP/MISSING.GIF").c_str()));
  EXPECT_EQ(-1, test_writable(""));
}

TEST_F(PathTest, RenameThroughOtherSpellings) {
  ASSERT_EQ(0, rename_file(dir.file("UP/PIC.GIF").c_str(), dir.file("up/~PixVet.Cmt").c_str()));
  EXPECT_EQ("~PixVet.Cmt ", listing(dir.file("Up")));
  EXPECT_NE(0, rename_file(dir.file("UP/PIC.GIF").c_str(), dir.file("UP/OTHER.GIF").c_str()));
}

TEST_F(PathTest, RenameOntoAnExistingNameFailsAndKeepsBoth) {
  write_file(dir.file("Up/pic.bad"), "old bad");
  const std::string targets[] = {"Up/pic.bad", "UP/PIC.BAD", "Up/Pic.Gif"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    EXPECT_NE(0, rename_file(dir.file("Up/Pic.Gif").c_str(), dir.file(target).c_str()));
    EXPECT_EQ("gif", read_file(dir.file("Up/Pic.Gif")));
    EXPECT_EQ("old bad", read_file(dir.file("Up/pic.bad")));
  }
}

TEST_F(PathTest, DeleteThroughOtherSpellings) {
  EXPECT_NE(0, delete_file(dir.file("UP/MISSING.GIF").c_str()));
  EXPECT_NE(0, delete_file(dir.file("UP").c_str()));  // a directory
  EXPECT_EQ(0, delete_file(backslashed(dir.file("UP/PIC.GIF")).c_str()));
  EXPECT_FALSE(file_exists(dir.file("Up/Pic.Gif")));
}

TEST_F(PathTest, TrueNameSpellsExistingComponentsAsOnDisk) {
  char name[MaxPath + 1];
  std::string given = "C:" + backslashed(dir.file("UP/PIC.GIF"));
  ASSERT_EQ(0, true_name(given.c_str(), name, sizeof name));
  EXPECT_EQ("C:" + backslashed(dir.file("Up/Pic.Gif")), name);

  std::string partly = dir.file("UP/NEW/FILES.BBS");
  ASSERT_EQ(0, true_name(partly.c_str(), name, sizeof name));
  EXPECT_EQ(dir.file("Up/NEW/FILES.BBS"), name);

  char small[8];
  EXPECT_EQ(-1, true_name(given.c_str(), small, sizeof small));
}

// The run keeps what each folder of a path came to; a folder moved or
// made anew since is looked up again, and a relative path answers from
// the folder that is current now.
TEST_F(PathTest, FoldersResolvedBeforeFollowTheirChanges) {
  auto spelled = [](const std::string& path) {
    char name[MaxPath + 1];
    return true_name(path.c_str(), name, sizeof name) == 0 ? std::string(name) : "none";
  };
  const std::string deep = dir.file("Up/Sub");
  make_directory(deep);
  write_file(deep + "/Pic.Gif", "gif");
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string want_file;    // UP/SUB/PIC.GIF
    std::string want_folder;  // UP/SUB/ alone
  };
  const Step steps[] = {
      {"as made", [] {}, "Up/Sub/Pic.Gif", "Up/Sub/"},
      {"the folder renamed, another case made in its place",
       [&] {
         std::filesystem::rename(deep, dir.file("Up/Old"));
         make_directory(dir.file("Up/sUB"));
         write_file(dir.file("Up/sUB/pic.gif"), "new");
       },
       "Up/sUB/pic.gif", "Up/sUB/"},
      {"a folder above it made anew",
       [&] {
         std::filesystem::remove_all(dir.file("Up"));
         make_directory(dir.file("up/sub"));
         write_file(dir.file("up/sub/PIC.GIF"), "newer");
       },
       "up/sub/PIC.GIF", "up/sub/"},
      {"gone", [&] { std::filesystem::remove_all(dir.file("up")); }, "UP/SUB/PIC.GIF", "UP/SUB/"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(dir.file(step.want_file), spelled(dir.file("UP/SUB/PIC.GIF")));
      EXPECT_EQ(dir.file(step.want_folder), spelled(dir.file("UP/SUB/")));
    }
  }

  // The same relative path from two current folders, the spelling of one
  // there in the other as well.
  TempDir other;
  make_directory(dir.file("uP"));
  make_directory(other.file("uP"));
  make_directory(other.file("Up"));  // first in byte order
  for (int round = 0; round < 2; ++round) {
    {
      ScopedDirectory here(dir.path());
      EXPECT_EQ("uP/X.GIF", spelled("UP/X.GIF"));
    }
    ScopedDirectory here(other.path());
    EXPECT_EQ("Up/X.GIF", spelled("UP/X.GIF"));
  }
}

TEST_F(PathTest, CurrentDirectory) {
  ScopedDirectory here(dir.path());
  std::string real = std::filesystem::current_path().string();
  ASSERT_EQ(0, set_current_directory("UP"));
  char buffer[MaxPath + 1];
  ASSERT_EQ(0, get_current_directory(buffer, sizeof buffer));
  EXPECT_EQ(real + "/Up", buffer);

  set_current_drive(3);  // the host's one drive: nothing changes
  ASSERT_EQ(0, get_current_directory(buffer, sizeof buffer));
  EXPECT_EQ(real + "/Up", buffer);

  EXPECT_EQ(-1, set_current_directory("C:\\NO\\SUCH\\DIR"));
  EXPECT_EQ(-1, set_current_directory("PIC.GIF"));  // a file
  EXPECT_EQ(0, set_current_directory(("C:" + backslashed(dir.path())).c_str()));
  ASSERT_EQ(0, get_current_directory(buffer, sizeof buffer));
  EXPECT_EQ(real, buffer);

  {
    ScopedDirectory root("/");
    ASSERT_EQ(0, get_current_directory(buffer, sizeof buffer));
    EXPECT_STREQ("/", buffer);
  }

  std::vector<char> tight(real.size());  // no room for the terminating zero
  EXPECT_EQ(-1, get_current_directory(tight.data(), std::int32_t(tight.size())));
}

TEST(SplitPath, PartsCutToTheBuildsLimits) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  };
  const bool dos = IntBits == 16;
  const Case cases[] = {
      {"C:\\BBS\\UP\\PIC.GIF", "C:", "\\BBS\\UP\\", "PIC", ".GIF"},
      {"PIC", "", "", "PIC", ""},
      {"C:NAME.X.Y", "C:", "", "NAME.X", ".Y"},
      {"up/sub\\pic.jpeg", "", "up/sub\\", "pic", dos ? ".jpe" : ".jpeg"},
      {"C:\\BBS.D\\README", "C:", "\\BBS.D\\", "README", ""},
      {"D:\\LONGFILENAME.GIF", "D:", "\\", dos ? "LONGFILE" : "LONGFILENAME", ".GIF"},
      {"\\", "", "\\", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathParts parts;
    split_path(c.path, &parts);
    EXPECT_STREQ(c.drive, parts.drive);
    EXPECT_STREQ(c.dir, parts.dir);
    EXPECT_STREQ(c.name, parts.name);
    EXPECT_STREQ(c.ext, parts.ext);
  }
  PathParts parts;
  std::string deep = "C:\\" + std::string(300, 'D') + "\\N.E";
  split_path(deep.c_str(), &parts);
  EXPECT_EQ(size_t(SplitDirMax), std::strlen(parts.dir));
  EXPECT_STREQ("N", parts.name);
}

TEST(ProgramPath, NamesTheRunningProgram) {
  char path[MaxPath + 1];
  ASSERT_EQ(0, program_path(path, sizeof path));
  EXPECT_NE(nullptr, std::strstr(path, "platform_tests"));
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  char small[4];
  EXPECT_EQ(-1, program_path(small, sizeof small));
}

// ---------------------------------------------------------------- replace_file

// A graphic and the work file that is to take its place.
class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unlink(work().c_str());
    unlink(target().c_str());
    write_file(work(), "new graphic");
    chmod(work().c_str(), 0600);
    write_file(target(), "old graphic");
    chmod(target().c_str(), 0644);
  }
  std::string work() const { return dir.file("~PIXVET.CMT"); }
  std::string target() const { return dir.file("Pic.Gif"); }
  TempDir dir;
};

TEST_F(ReplaceTest, NewFileTakesTheTargetsRightsAndOwner) {
  const bool root = geteuid() == 0;
  const mode_t modes[] = {0640, 0444, 0600, 0755, 06750};
  for (mode_t mode : modes) {
    SCOPED_TRACE(std::to_string(mode >> 9) + std::to_string((mode >> 6) & 7) +
                 std::to_string((mode >> 3) & 7) + std::to_string(mode & 7));
    SetUp();
    // Someone else's file, as a board's files are: the rewrite stays theirs.
    if (root) {
      ASSERT_TRUE(give_away(target(), 1234, 5678));
    }
    ASSERT_EQ(0, chmod(target().c_str(), mode));
    struct stat before;
    ASSERT_EQ(0, stat(target().c_str(), &before));
    Stream* held = open_shared(dir.file("PIC.GIF").c_str(), "rb", DenyReadWrite);
    ASSERT_NE(nullptr, held);

    ASSERT_EQ(0, replace_file(dir.file("~pixvet.cmt").c_str(), dir.file("PIC.GIF").c_str(), held));
    struct stat after;
    ASSERT_EQ(0, stat(target().c_str(), &after));
    EXPECT_EQ(mode, after.st_mode & 07777);
    EXPECT_EQ(before.st_uid, after.st_uid);
    EXPECT_EQ(before.st_gid, after.st_gid);
    EXPECT_EQ("new graphic", read_file(target()));
    EXPECT_EQ("missing", state_of(work()));
    EXPECT_EQ(mode & S_IWUSR ? 0 : -1, test_writable(target().c_str()));  // 0444 stays read-only
    // The holder still has the old bytes, which the name no longer stands for.
    char got[12] = {};
    EXPECT_EQ(11, stream_read(held, got, 11));
    EXPECT_STREQ("old graphic", got);
    EXPECT_EQ(0, stream_close(held));
  }
}

TEST_F(ReplaceTest, RefusedReplaceLeavesEveryNameAsItWas) {
  write_file(dir.file("Other.gif"), "another graphic");
  ASSERT_TRUE(make_node(NodeKind::Directory, dir.file("DIR.GIF")));
  ASSERT_TRUE(make_node(NodeKind::Device, dir.file("NUL.GIF")));
  ASSERT_TRUE(make_node(NodeKind::Fifo, dir.file("PIPE.GIF")));
  ASSERT_TRUE(make_node(NodeKind::Socket, dir.file("SOCK.GIF")));
  ASSERT_EQ(0, symlink("Pic.Gif", dir.file("LINK.GIF").c_str()));
  ASSERT_EQ(0, symlink("~PIXVET.CMT", dir.file("WORK.LNK").c_str()));
  ASSERT_EQ(0, link(work().c_str(), dir.file("WORK.HRD").c_str()));
  struct Case {
    const char* what;
    const char* work;
    const char* target;
    const char* held;  // the file held open, or none
  };
  const Case cases[] = {
      {"target missing", "~PIXVET.CMT", "NONE.GIF", nullptr},
      {"target a directory", "~PIXVET.CMT", "DIR.GIF", nullptr},
      {"target a device", "~PIXVET.CMT", "NUL.GIF", nullptr},
      {"target a FIFO", "~PIXVET.CMT", "PIPE.GIF", nullptr},
      {"target a socket", "~PIXVET.CMT", "SOCK.GIF", nullptr},
      {"target a link to the graphic", "~PIXVET.CMT", "LINK.GIF", "Pic.Gif"},
      {"target is the new file", "~PIXVET.CMT", "~pixvet.cmt", nullptr},
      {"target is the new file by another name", "~PIXVET.CMT", "WORK.HRD", nullptr},
      {"new file a link", "WORK.LNK", "Pic.Gif", "Pic.Gif"},
      {"new file missing", "NONE.CMT", "Pic.Gif", "Pic.Gif"},
      {"new file a directory", "DIR.GIF", "Pic.Gif", "Pic.Gif"},
      {"new file a device", "NUL.GIF", "Pic.Gif", "Pic.Gif"},
      {"held stream on another file", "~PIXVET.CMT", "Pic.Gif", "Other.gif"},
      {"held stream on the new file", "~PIXVET.CMT", "Pic.Gif", "~PIXVET.CMT"},
  };
  const std::string before = directory_state(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream* held = nullptr;
    if (c.held != nullptr) {
      held = open_shared(dir.file(c.held).c_str(), "rb", DenyWrite);
      ASSERT_NE(nullptr, held);
    }
    EXPECT_NE(0, replace_file(dir.file(c.work).c_str(), dir.file(c.target).c_str(), held));
    if (held != nullptr) stream_close(held);
    EXPECT_EQ(before, directory_state(dir.path()));
  }
  EXPECT_NE(0, replace_file(nullptr, target().c_str(), nullptr));
  EXPECT_NE(0, replace_file(work().c_str(), nullptr, nullptr));
  EXPECT_EQ(before, directory_state(dir.path()));
}

TEST_F(ReplaceTest, TwinOfAnotherCaseIsNeverReplacedForTheHeldFile) {
  write_file(dir.file("Lower.GIF"), "upper twin");
  write_file(dir.file("lower.gif"), "lower twin");
  const std::string lower_before = state_of(dir.file("lower.gif"));
  const std::string before = directory_state(dir.path());

  Stream* lower = open_shared(dir.file("lower.gif").c_str(), "rb", DenyReadWrite);
  ASSERT_NE(nullptr, lower);
  EXPECT_NE(0, replace_file(work().c_str(), dir.file("Lower.GIF").c_str(), lower));
  EXPECT_EQ(0, stream_close(lower));
  EXPECT_EQ(before, directory_state(dir.path()));

  Stream* upper = open_shared(dir.file("Lower.GIF").c_str(), "rb", DenyReadWrite);
  ASSERT_NE(nullptr, upper);
  EXPECT_EQ(0, replace_file(work().c_str(), dir.file("Lower.GIF").c_str(), upper));
  EXPECT_EQ(0, stream_close(upper));
  EXPECT_EQ("new graphic", read_file(dir.file("Lower.GIF")));
  EXPECT_EQ(lower_before, state_of(dir.file("lower.gif")));
  EXPECT_EQ("missing", state_of(work()));
}

TEST_F(ReplaceTest, FailedReplaceOrSyncLeavesBothFilesAsTheyWere) {
  for (FileOperation operation : {FileOperation::Replace, FileOperation::Sync}) {
    SCOPED_TRACE(int(operation));
    if (geteuid() == 0) {
      ASSERT_TRUE(give_away(target(), 1234, 5678));
    }
    ASSERT_EQ(0, chmod(target().c_str(), 0640));
    const std::string before = directory_state(dir.path());
    Stream* held = open_shared(target().c_str(), "r+b", DenyReadWrite);
    ASSERT_NE(nullptr, held);
    {
      FaultPlan faults;
      faults.fail_call_of(operation, 1);
      EXPECT_NE(0, replace_file(work().c_str(), target().c_str(), held));
      EXPECT_TRUE(faults.fired());
    }
    EXPECT_EQ(0, stream_close(held));
    // Kind, rights, owner, identity and bytes of both.
    EXPECT_EQ(before, directory_state(dir.path()));
  }
}

// A file system without permission bits refuses the copy of the rights:
// the replace goes on. Any other refusal fails it, with both files kept.
TEST_F(ReplaceTest, ARightsCopyRefusedForWantOfPermissionBitsStillReplaces) {
  const struct {
    Int error;
    bool replaced;
  } cases[] = {{ENOSYS, true}, {EOPNOTSUPP, true}, {EPERM, true}, {EIO, false}, {EROFS, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    write_file(target(), "old graphic");
    write_file(work(), "new graphic");
    const std::string before = directory_state(dir.path());
    Stream* held = open_shared(target().c_str(), "r+b", DenyReadWrite);
    ASSERT_NE(nullptr, held);
    Int code;
    {
      FaultPlan faults;
      faults.fail_call_of(FileOperation::CopyRights, 1, c.error);
      code = replace_file(work().c_str(), target().c_str(), held);
      EXPECT_TRUE(faults.fired());
    }
    EXPECT_EQ(0, stream_close(held));
    EXPECT_EQ(c.replaced, code == 0);
    if (c.replaced) {
      EXPECT_EQ("new graphic", read_file(target()));
      EXPECT_EQ("missing", state_of(work()));
    } else {
      EXPECT_EQ(before, directory_state(dir.path()));
    }
  }
}

// Puts another file in the target's place while the new one goes to disk.
class SwapAtSync : public FileFaults {
 public:
  SwapAtSync(const std::string& from, const std::string& to) : from_(from), to_(to) {
    previous_ = replace_file_faults(this);
  }
  ~SwapAtSync() { replace_file_faults(previous_); }
  Int before(FileOperation operation) override {
    if (operation == FileOperation::Sync && !swapped) {
      swapped = rename(from_.c_str(), to_.c_str()) == 0;
    }
    return 0;
  }
  bool swapped = false;

 private:
  std::string from_, to_;
  FileFaults* previous_;
};

TEST_F(ReplaceTest, FilePutInTheTargetsPlaceMeanwhileIsNeverClobbered) {
  for (bool holding : {true, false}) {
    SCOPED_TRACE(holding ? "held" : "not held");
    SetUp();
    write_file(dir.file("Upload.gif"), "another caller's upload");
    const std::string work_before = state_of(work());
    Stream* held = holding ? open_shared(target().c_str(), "r+b", DenyReadWrite) : nullptr;
    ASSERT_EQ(holding, held != nullptr);
    {
      SwapAtSync swap(dir.file("Upload.gif"), target());
      EXPECT_NE(0, replace_file(work().c_str(), target().c_str(), held));
      EXPECT_TRUE(swap.swapped);
    }
    if (held != nullptr) {
      EXPECT_EQ(0, stream_close(held));
    }
    EXPECT_EQ("another caller's upload", read_file(target()));
    EXPECT_EQ(work_before, state_of(work()));
  }
}

// ---------------------------------------------------------------- file ids

TEST_F(PathTest, SameFileGivesTheSameIdThroughEverySpelling) {
  ASSERT_EQ(0, symlink("Pic.Gif", dir.file("Up/link.gif").c_str()));
  ASSERT_EQ(0, link(dir.file("Up/Pic.Gif").c_str(), dir.file("Up/hard.gif").c_str()));
  FileId want;
  ASSERT_EQ(0, path_file_id(dir.file("Up/Pic.Gif").c_str(), &want));
  const std::string spellings[] = {
      dir.file("UP/PIC.GIF"),  "  C:" + backslashed(dir.file("up/pic.gif")),
      dir.file("Up/LINK.GIF"), dir.file("Up/../UP/Pic.Gif"),
      dir.file("Up/hard.gif"),
  };
  for (const std::string& path : spellings) {
    SCOPED_TRACE(path);
    FileId id = {};
    ASSERT_EQ(0, path_file_id(path.c_str(), &id));
    EXPECT_TRUE(same_file(want, id));
    Stream* s = open_shared(path.c_str(), "rb", DenyWrite);
    ASSERT_NE(nullptr, s);
    FileId open_id = {};
    ASSERT_EQ(0, stream_file_id(s, &open_id));
    EXPECT_TRUE(same_file(want, open_id));
    stream_close(s);
  }
  SearchRecord record;
  ASSERT_EQ(0, find_first(dir.file("UP/PIC.GIF").c_str(), &record));
  EXPECT_TRUE(same_file(want, record.id));
  find_close(&record);
}

TEST_F(PathTest, DifferentFilesAndReplacedFilesGiveDifferentIds) {
  write_file(dir.file("Up/PIC.GIF"), "twin");
  write_file(dir.file("Up/copy.gif"), "gif");
  FileId pic, twin, copy;
  ASSERT_EQ(0, path_file_id(dir.file("Up/Pic.Gif").c_str(), &pic));
  ASSERT_EQ(0, path_file_id(dir.file("Up/PIC.GIF").c_str(), &twin));
  ASSERT_EQ(0, path_file_id(dir.file("Up/COPY.GIF").c_str(), &copy));
  EXPECT_FALSE(same_file(pic, twin));
  EXPECT_FALSE(same_file(pic, copy));  // the same bytes, another file
  EXPECT_EQ(-1, path_file_id(dir.file("Up/NONE.GIF").c_str(), &copy));
  EXPECT_EQ(-1, path_file_id(nullptr, &copy));

  Stream* old = open_shared(dir.file("Up/Pic.Gif").c_str(), "rb", DenyReadWrite);
  ASSERT_NE(nullptr, old);
  write_file(dir.file("Up/~PIXVET.CMT"), "new");
  ASSERT_EQ(0,
            replace_file(dir.file("Up/~PIXVET.CMT").c_str(), dir.file("Up/Pic.Gif").c_str(), old));
  FileId renamed, held;
  ASSERT_EQ(0, path_file_id(dir.file("Up/Pic.Gif").c_str(), &renamed));
  ASSERT_EQ(0, stream_file_id(old, &held));
  EXPECT_FALSE(same_file(pic, renamed));
  EXPECT_TRUE(same_file(pic, held));
  SearchRecord record;
  ASSERT_EQ(0, find_first(dir.file("Up/P*").c_str(), &record));
  EXPECT_STREQ("PIC.GIF", record.name);
  EXPECT_TRUE(same_file(twin, record.id));
  ASSERT_EQ(0, find_next(&record));
  EXPECT_STREQ("Pic.Gif", record.name);
  EXPECT_TRUE(same_file(renamed, record.id));
  find_close(&record);
  stream_close(old);
  EXPECT_EQ(-1, stream_file_id(nullptr, &held));
}

// ---------------------------------------------------------------- rename, delete

TEST_F(PathTest, RenameAndDeleteLeaveAnythingButARegularFileAlone) {
  write_file(dir.file("Up/~PIXVET.CMT"), "work");
  std::vector<std::string> names;
  for (NodeKind kind : SpecialKinds) {
    std::string name = std::string("Up/") + node_kind_name(kind) + ".gif";
    ASSERT_TRUE(make_node(kind, dir.file(name)));
    names.push_back(name);
    std::string link = std::string("Up/link-") + node_kind_name(kind) + ".gif";
    ASSERT_EQ(0, symlink(dir.file(name).c_str(), dir.file(link).c_str()));
    names.push_back(link);
  }
  ASSERT_EQ(0, symlink("Pic.Gif", dir.file("Up/link.gif").c_str()));
  ASSERT_EQ(0, symlink("NONE.GIF", dir.file("Up/dangling.gif").c_str()));
  names.push_back("Up/link.gif");
  names.push_back("Up/dangling.gif");

  const std::string before = directory_state(dir.file("Up"));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_NE(0, rename_file(dir.file(name).c_str(), dir.file("Up/NEW.GIF").c_str()));
    EXPECT_NE(0, delete_file(dir.file(name).c_str()));
    // Nor is anything renamed onto it.
    EXPECT_NE(0, rename_file(dir.file("Up/~PIXVET.CMT").c_str(), dir.file(name).c_str()));
    EXPECT_EQ(before, directory_state(dir.file("Up")));
  }
}

}  // namespace
