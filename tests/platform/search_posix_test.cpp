// (tests/platform/search_posix_test.cpp)
// Directory search: wildcards ignoring case, only ordinary files, a stable
// order, names as on disk, 8.3 names only in pixvet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// The names find_first and find_next give, each followed by a blank; or
// "none" when find_first fails.
std::string search(const std::string& spec) {
  SearchRecord record;
  if (find_first(spec.c_str(), &record) != 0) {
    EXPECT_EQ(nullptr, record.search);
    return "none";
  }
  std::string names;
  do {
    names += std::string(record.name) + " ";
  } while (find_next(&record) == 0);
  EXPECT_EQ(0, find_close(&record));
  EXPECT_EQ(nullptr, record.search);
  return names;
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_directory(dir.file("Up"));
    for (const char* name : {"pic2.gif", "Pic1.GIF", "README", "notes.txt", "A.B.GIF",
                             "LongName12345.gif", ".hidden.gif", "back\\slash.gif"}) {
      write_file(dir.file(std::string("Up/") + name), name);
    }
    make_directory(dir.file("Up/Sub.GIF"));
    symlink("Pic1.GIF", dir.file("Up/link.gif").c_str());
    mkfifo(dir.file("Up/pipe.gif").c_str(), 0644);
  }
  std::string in_up(const char* pattern) { return dir.file("UP/") + pattern; }
  TempDir dir;
};

TEST_F(SearchTest, WildcardsMatchOrdinaryFilesOnly) {
  const bool dos = IntBits == 16;
  struct Case {
    const char* pattern;
    std::string want;
  };
  const Case cases[] = {
      {"*.GIF", dos ? "Pic1.GIF pic2.gif " : "A.B.GIF LongName12345.gif Pic1.GIF pic2.gif "},
      {"PIC?.GIF", "Pic1.GIF pic2.gif "},
      {"p*", "Pic1.GIF pic2.gif "},
      {"*.*", dos ? "Pic1.GIF README notes.txt pic2.gif "
                  : "A.B.GIF LongName12345.gif Pic1.GIF README notes.txt pic2.gif "},
      {"README.*", "README "},
      {"*.", "README "},
      {"readme", "README "},
      {"NOTES.T?T", "notes.txt "},
      {"*.JPG", "none"},
      {"SUB.GIF", "none"},   // a directory
      {"LINK.GIF", "none"},  // a symbolic link
      {"PIPE.GIF", "none"},  // a FIFO
      {".HIDDEN.GIF", "none"},
      {"PIC?.GIF?", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(c.want, search(in_up(c.pattern)));
  }
}

TEST_F(SearchTest, SpecificationForms) {
  EXPECT_EQ("Pic1.GIF pic2.gif ", search("C:" + dir.path() + "\\up\\pic*.gif"));
  EXPECT_EQ("none", search(dir.file("NONE/*.*")));
  EXPECT_EQ("none", search(dir.file("UP/")));
  EXPECT_EQ("none", search(""));
  ScopedDirectory here(dir.file("Up"));
  EXPECT_EQ("Pic1.GIF pic2.gif ", search("PIC?.GIF"));
  EXPECT_EQ("Pic1.GIF pic2.gif ", search("C:PIC?.GIF"));
}

TEST_F(SearchTest, RecordCarriesSizeAttributesAndStamp) {
  write_file(dir.file("Up/Pic1.GIF"), std::string(70000, 'x'));
  chmod(dir.file("Up/pic2.gif").c_str(), 0444);
  Stream* s = open_shared(dir.file("Up/Pic1.GIF").c_str(), "r+b", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  const std::uint16_t date = pack_date(1996, 3, 7);
  const std::uint16_t time = pack_time(14, 5, 8);
  ASSERT_EQ(0, set_file_stamp(s, date, time));
  stream_close(s);

  SearchRecord record;
  ASSERT_EQ(0, find_first(in_up("PIC?.GIF").c_str(), &record));
  EXPECT_STREQ("Pic1.GIF", record.name);
  EXPECT_EQ(70000u, record.size);
  EXPECT_EQ(0, record.attributes & ReadOnlyAttribute);
  EXPECT_EQ(date, record.write_date);
  EXPECT_EQ(time, record.write_time);
  ASSERT_EQ(0, find_next(&record));
  EXPECT_STREQ("pic2.gif", record.name);
  EXPECT_EQ(8u, record.size);
  EXPECT_EQ(ReadOnlyAttribute, record.attributes & ReadOnlyAttribute);
  EXPECT_NE(0, find_next(&record));
  EXPECT_NE(0, find_next(&record));  // and stays at the end
  EXPECT_EQ(0, find_close(&record));
  EXPECT_EQ(0, find_close(&record));  // harmless a second time
}

TEST_F(SearchTest, ListingIsTakenAtTheStart) {
  // Files the program renames or creates while it walks the list are not
  // met again.
  SearchRecord record;
  ASSERT_EQ(0, find_first(in_up("*.GIF").c_str(), &record));
  write_file(dir.file("Up/PIC0.GIF"), "new");
  std::string names;
  do {
    names += std::string(record.name) + " ";
    std::string renamed = dir.file("Up/") + record.name + ".BAD";
    rename_file(dir.file(std::string("Up/") + record.name).c_str(), renamed.c_str());
  } while (find_next(&record) == 0);
  find_close(&record);
  EXPECT_EQ(std::string::npos, names.find("PIC0"));
  EXPECT_EQ(std::string::npos, names.find(".BAD"));
}

TEST(Search, ManyStarsAgainstALongNameEndQuickly) {
  TempDir dir;
  const std::string name = std::string(120, 'a') + ".gif";
  write_file(dir.file(name), "x");
  const std::string stars = "*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A";
  EXPECT_EQ("none", search(dir.file(stars + "*B")));
  EXPECT_EQ(IntBits == 16 ? "none" : name + " ", search(dir.file(stars + "*.GIF")));
}

TEST(Search, SizeOfFilesOverTwoGigabytesAndFour) {
  // Sparse files: the sizes cost no disk.
  TempDir dir;
  struct Case {
    const char* name;
    off_t length;
    std::uint32_t want;
  };
  const Case cases[] = {
      {"BIG.GIF", off_t(1) << 31, 0x80000000u},  // over INT32_MAX, still exact
      {"HUGE.GIF", (off_t(1) << 32) + 5, UINT32_MAX},
      {"EDGE.GIF", off_t(1) << 32, UINT32_MAX},  // 4 GiB: one more than the field holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file(c.name), "");
    ASSERT_EQ(0, truncate(dir.file(c.name).c_str(), c.length));
    SearchRecord record;
    ASSERT_EQ(0, find_first(dir.file(c.name).c_str(), &record));
    EXPECT_EQ(c.want, record.size);
    find_close(&record);
  }
}

TEST(Search, NamesThatWouldLeadElsewhereAreNeverFound) {
  // A leading blank or tab is skipped by every path operation, so " pic.gif"
  // would stand for pic.gif. Control characters elsewhere lead nowhere else:
  // such uploads are found and checked like any (the reports escape them).
  TempDir dir;
  write_file(dir.file("pic.gif"), "the caller's own file");
  for (const char* name : {" pic.gif", "\tpic.gif"}) write_file(dir.file(name), "hostile");
  for (const char* name : {"a\nb.gif", "a\rb.gif", "a\x1A.gif", "\x1B[2J.gif"}) {
    write_file(dir.file(name), "a name of its own");
  }
  write_file(dir.file("my pic.gif"), "a blank inside is a name like any");
  const std::string want = "\x1B[2J.gif a\nb.gif a\rb.gif a\x1A.gif my pic.gif pic.gif ";
  EXPECT_EQ(want, search(dir.file("*.*")));
  ScopedDirectory here(dir.path());
  EXPECT_EQ(want, search("*.GIF"));
}

// Sets the folder's modification stamp an hour back, as a folder at rest
// looks, so that its listing is kept; the status stamp stays as it is.
void settle(const std::string& folder) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct timespec times[2];
  times[0].tv_sec = now.tv_sec - 3600;
  times[0].tv_nsec = 250000000;
  times[1] = times[0];
  ASSERT_EQ(0, utimensat(AT_FDCWD, folder.c_str(), times, 0));
}

struct timespec modified_stamp(const std::string& path) {
  struct stat info;
  EXPECT_EQ(0, stat(path.c_str(), &info));
  return info.st_mtim;
}

// The name as the program resolves it, or "none".
std::string spelled(const std::string& path) {
  char name[MaxPath + 1];
  if (true_name(path.c_str(), name, sizeof name) != 0) return "none";
  return name;
}

// Each change another program makes in a folder whose listing the run
// keeps shows in the next answer, as it would without the kept listing:
// names resolved whatever their case, and searches for one name, as a list
// file gives them.
TEST(KeptListing, ChangesByOthersShowInTheNextAnswer) {
  TempDir dir;
  const std::string up = dir.file("Up");
  make_directory(up);
  write_file(up + "/Pic.Gif", "gif");
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string want_spelled;  // of UP/PIC.GIF
    std::string want_found;    // by a search for UP/PIC.GIF
    std::string want_new;      // by a search for UP/NEW.GIF
  };
  const Step steps[] = {
      {"as it was", [] {}, up + "/Pic.Gif", "Pic.Gif ", "none"},
      {"a twin that sorts first", [&] { write_file(up + "/PIC.Gif", "twin"); }, up + "/PIC.Gif",
       "PIC.Gif Pic.Gif ", "none"},
      {"the twin gone", [&] { unlink((up + "/PIC.Gif").c_str()); }, up + "/Pic.Gif", "Pic.Gif ",
       "none"},
      {"an upload since the listing", [&] { write_file(up + "/NEW.GIF", "new"); }, up + "/Pic.Gif",
       "Pic.Gif ", "NEW.GIF "},
      {"renamed, the folder's stamp set back",
       [&] {
         struct timespec before = modified_stamp(up);
         rename((up + "/Pic.Gif").c_str(), (up + "/pIC.gif").c_str());
         struct timespec times[2] = {before, before};
         utimensat(AT_FDCWD, up.c_str(), times, 0);
       },
       up + "/pIC.gif", "pIC.gif ", "NEW.GIF "},
      {"the folder itself replaced",
       [&] {
         std::filesystem::remove_all(up);
         make_directory(up);
         write_file(up + "/pic.GIF", "other");
       },
       up + "/pic.GIF", "pic.GIF ", "none"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    settle(up);
    // Twice: the first answer may take the listing, the second uses it.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(step.want_spelled, spelled(dir.file("UP/PIC.GIF")));
      EXPECT_EQ(step.want_found, search(dir.file("UP/PIC.GIF")));
      EXPECT_EQ(step.want_new, search(dir.file("UP/NEW.GIF")));
    }
  }
}

TEST(KeptListing, TheProgramsOwnChangesShowInTheNextAnswer) {
  TempDir dir;
  const std::string up = dir.file("Up");
  make_directory(up);
  write_file(up + "/Pic.Gif", "gif");
  settle(up);
  EXPECT_EQ(up + "/Pic.Gif", spelled(dir.file("UP/PIC.GIF")));
  ASSERT_EQ(0, rename_file(dir.file("UP/PIC.GIF").c_str(), dir.file("UP/PIC.BAD").c_str()));
  settle(up);
  EXPECT_EQ(up + "/PIC.GIF", spelled(dir.file("UP/PIC.GIF")));  // as given: none there
  EXPECT_EQ("none", search(dir.file("UP/PIC.GIF")));
  EXPECT_EQ("PIC.BAD ", search(dir.file("UP/PIC.BAD")));
  Stream* s = open_shared(dir.file("UP/pic.gif").c_str(), "wb", DenyReadWrite);
  ASSERT_NE(nullptr, s);
  stream_close(s);
  settle(up);
  EXPECT_EQ("pic.gif ", search(dir.file("UP/PIC.GIF")));
  ASSERT_EQ(0, delete_file(dir.file("UP/PIC.BAD").c_str()));
  settle(up);
  EXPECT_EQ("none", search(dir.file("UP/PIC.BAD")));
  EXPECT_EQ(up + "/pic.gif", spelled(dir.file("UP/PIC.GIF")));
}

TEST(KeptListing, AChangeRightAfterAListingIsSeen) {
  // The folder was just made: a change in the same tick of its stamp would
  // not move it, so that listing must not be kept.
  TempDir dir;
  const std::string up = dir.file("Up");
  make_directory(up);
  write_file(up + "/Pic.Gif", "gif");
  EXPECT_EQ(up + "/Pic.Gif", spelled(dir.file("UP/PIC.GIF")));
  write_file(up + "/PIC.Gif", "twin");
  EXPECT_EQ(up + "/PIC.Gif", spelled(dir.file("UP/PIC.GIF")));
  EXPECT_EQ("PIC.Gif Pic.Gif ", search(dir.file("UP/PIC.GIF")));
}

TEST(KeptListing, OneNameFindsEveryNameItMatches) {
  // Names that differ only in case, or by a last dot, each found by a
  // search for one name, from a fresh listing and from a kept one.
  TempDir dir;
  for (const char* name : {"ab", "AB", "ab.", "Ab.gif", "abc", "a", "b"}) {
    write_file(dir.file(name), name);
  }
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"AB", "AB ab "}, {"AB.", "AB ab ab. "}, {"AB.GIF", "Ab.gif "},
      {"A", "a "},      {"ABC", "abc "},       {"AC", "none"},
  };
  for (int round = 0; round < 3; ++round) {
    if (round == 1) settle(dir.path());
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " in round " << round);
      EXPECT_EQ(c.want, search(dir.file(c.name)));
    }
  }
}

TEST(KeptListing, ManyFoldersEachKeepTheirOwnNames) {
  // More folders than the run keeps listings of, in turns, each answer its
  // own.
  TempDir dir;
  const int folders = 12;
  for (int i = 0; i < folders; ++i) {
    const std::string folder = dir.file("f" + std::to_string(i));
    make_directory(folder);
    write_file(folder + "/Name" + std::to_string(i) + ".gif", "x");
    settle(folder);
  }
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < folders; i += (round == 1 ? 3 : 1)) {
      const std::string n = std::to_string(i);
      SCOPED_TRACE(n);
      EXPECT_EQ(dir.file("f" + n + "/Name" + n + ".gif"),
                spelled(dir.file("F" + n + "/NAME" + n + ".GIF")));
      EXPECT_EQ("Name" + n + ".gif ", search(dir.file("F" + n + "/NAME" + n + ".GIF")));
      EXPECT_EQ("none", search(dir.file("F" + n + "/NAME" + std::to_string(i + 1) + ".GIF")));
    }
  }
}

}  // namespace
