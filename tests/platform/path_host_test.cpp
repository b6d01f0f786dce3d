// (tests/platform/path_host_test.cpp)
// Program paths on the host: case-insensitive and case-preserving names,
// both separators, the drive letter, the read-only attribute, rename and
// delete, the current directory, split_path and the program's own path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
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

}  // namespace
