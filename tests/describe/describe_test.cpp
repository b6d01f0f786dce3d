// (tests/describe/describe_test.cpp)
// The description update: entry layout, dispositions, matching, the end of
// an entry, the work file and the old file given back after a failure.
#include "describe/describe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32  // fork, wait and the file-size limit
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/child_holder.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"
#include "vocabulary/codes.h"

namespace {

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// The default lead-in of a continuation line: the bar in column 32.
const std::string Bar = blanks(31) + "| ";

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string current_directory() {
  char here[4096];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) : std::string();
}

class UpdateDescription : public ::testing::Test {
 protected:
  // The list is there as files.bbs and under no other spelling (asked of
  // the listing: on Windows every spelling opens the one file).
  bool only_spelling_of_the_list() {
    int list = 0;
    int twins = 0;
    for (const auto& entry : std::filesystem::directory_iterator(area_.file("up"))) {
      const std::string name = entry.path().filename().string();
      list += name == "files.bbs" ? 1 : 0;
      twins += (name != "files.bbs" && upper(name) == "FILES.BBS") ? 1 : 0;
    }
    return list == 1 && twins == 0;
  }

  // The bar in column 32, information last, a GIF information format only.
  void SetUp() override {
    context_ = DescribeContext{};
    context_.settings.sec_desc_col = 32;
    context_.settings.sec_desc_char = '|';
    context_.settings.info_fmt = "(@WID@x@HGT@x@SCOL@)";
    context_.variables.board_name = "";
    context_.variables.sysop_name = "";
    context_.variables.run_date = "";
    context_.variables.run_time = "";
    context_.variables.work_buffer = disk_buffer_;
    make_directory(area_.file("up"));
    make_directory(area_.file("start"));
    start_ = area_.file("start");
    start_directory_ = start_ + "/";
    context_.start_directory = start_directory_.c_str();
    in_start_ = std::make_unique<ScopedDirectory>(start_);

    record_ = FileRecord{};
    std::snprintf(record_.name, sizeof record_.name, "%s", "SUNSET.GIF");
    record_.format = ImageFormat::GIF89a;
    record_.width = 640;
    record_.height = 480;
    record_.colors = 256;
    std::snprintf(record_.colors_text, sizeof record_.colors_text, "%s", "256");
    record_.new_size = 123456;
  }

  void TearDown() override { in_start_.reset(); }

  std::string list_path() const { return area_.file("up/files.bbs"); }
  std::string work_path() const { return area_.file("up/~PIXVET.DSC"); }

  // Writes the board's list, runs the update with the -D value as the
  // program holds it (upper case), and returns the list afterwards.
  std::string update(const std::string& old_list, Int want_code = 0) {
    write_file(list_path(), old_list);
    const std::string path = upper(list_path());
    const Int code = update_description(context_, path.c_str(), &record_);
    EXPECT_EQ(want_code, code);
    EXPECT_EQ(start_, current_directory()) << "the start directory is current again";
    return read_file(list_path());
  }

  DescribeContext context_;
  TempDir area_;
  std::string start_;
  std::string start_directory_;  // with its separator, as the run holds it
  std::unique_ptr<ScopedDirectory> in_start_;
  char disk_buffer_[DiskBufferSize];
  FakeTiming timing_;
  FileRecord record_;
};

const std::string SunsetEntry =
    "SUNSET.GIF       1000  05-17-96  A sunset over the sea\r\n" + Bar + "Taken from the pier\r\n";
const std::string Around = "HARBOR.JPG      20480  05-18-96  Boats at dawn\r\n";

TEST_F(UpdateDescription, SunsetEntryWithInformationLastOrFirst) {
  struct Case {
    const char* what;
    Int info_pos;
    std::string want;
  };
  const Case cases[] = {
      {"INFO_POS off: information on a new last continuation line", 0,
       "SUNSET.GIF     123456  05-17-96  A sunset over the sea\r\n" + Bar +
           "Taken from the pier\r\n" + Bar + "(640x480x256)\r\n"},
      {"INFO_POS on: information first, old text on the next line", 1,
       "SUNSET.GIF     123456  05-17-96  (640x480x256)\r\n" + Bar + "A sunset over the sea\r\n" +
           Bar + "Taken from the pier\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context_.settings.info_pos = c.info_pos;
    record_.flags = 0;
    const std::string got = update("Uploads\r\n" + SunsetEntry + Around);
    EXPECT_BYTES_EQ("Uploads\r\n" + c.want + Around, got);
    EXPECT_EQ(0, record_.flags & FileFlag::NoDescription);
    EXPECT_TRUE(record_.description_updated);
    EXPECT_FALSE(file_exists(work_path()));
  }
}

TEST_F(UpdateDescription, KeepsTheSpellingOnDisk) {
  update(SunsetEntry);
  EXPECT_TRUE(file_exists(list_path()));
  EXPECT_TRUE(only_spelling_of_the_list());
}

// What was done with the file counts, not what DISPOSITION asked for: a
// rename or delete that failed leaves the file, and so its entry, as it was.
TEST_F(UpdateDescription, FailedFileFollowsWhatWasDoneWithIt) {
  struct Case {
    const char* what;
    ResultCode result;
    Int disposed;
    std::string want;
  };
  const std::string entry = "PIC.GIF           900  01-02-96  Old text\r\n" + Bar + "more\r\n";
  const std::string info = Bar + "(640x480x256)\r\n";
  const Case cases[] = {
      {"renamed: the extension becomes BAD", GifNoImage, RenameFailed,
       "PIC.BAD        123456  01-02-96  Old text\r\n" + Bar + "more\r\n" + info},
      {"deleted: the entry and its continuation lines are gone", GifNoImage, DeleteFailed, ""},
      // The update is never told DISPOSITION: a file kept, and one whose
      // rename or delete failed, are alike to it.
      {"kept, or its rename or delete failed: the name and the entry stay", GifNoImage, KeepFailed,
       "PIC.GIF        123456  01-02-96  Old text\r\n" + Bar + "more\r\n" + info},
      {"a passed file is never dropped", Passed, KeepFailed,
       "PIC.GIF        123456  01-02-96  Old text\r\n" + Bar + "more\r\n" + info},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::snprintf(record_.name, sizeof record_.name, "%s", "PIC.GIF");
    record_.result = c.result;
    record_.disposed = c.disposed;
    EXPECT_BYTES_EQ("Uploads\r\n" + c.want + Around, update("Uploads\r\n" + entry + Around));
  }
}

TEST_F(UpdateDescription, EveryMatchingEntryIsRewritten) {
  const std::string got =
      update("SUNSET.GIF 1 05-17-96\r\n" + Around + "SUNSET.GIF          2  06-01-96  again\r\n");
  EXPECT_BYTES_EQ("SUNSET.GIF     123456  05-17-96  \r\n" + Bar + "(640x480x256)\r\n" + Around +
                      "SUNSET.GIF     123456  06-01-96  again\r\n" + Bar + "(640x480x256)\r\n",
                  got);
}

TEST_F(UpdateDescription, NameMatchesOverItsOwnLength) {
  // A file without an extension stands for the entry of its base name.
  struct Case {
    Int disposed;
    const char* name;  // the entry's name afterwards
  };
  const Case cases[] = {{KeepFailed, "PIC.   "}, {RenameFailed, "PIC.BAD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::snprintf(record_.name, sizeof record_.name, "%s", "PIC");
    record_.result = (c.disposed == KeepFailed) ? Passed : GifNoImage;
    record_.disposed = c.disposed;
    const std::string got = update("PIC.GIF           900  01-02-96  Old text\r\n");
    EXPECT_BYTES_EQ(
        std::string(c.name) + "        123456  01-02-96  Old text\r\n" + Bar + "(640x480x256)\r\n",
        got);
  }
}

TEST_F(UpdateDescription, UnmatchedListComesBackByteForByte) {
  struct Case {
    const char* what;
    const char* name;
    std::string list;
  };
  const Case cases[] = {
      {"lower case is no entry", "PIC.GIF", "pic.gif           900  01-02-96  Old text\r\n"},
      {"a bare name is no entry", "PIC.GIF", "PIC.GIF\r\n" + Bar + "text\r\n"},
      {"a name followed by a tab is no entry", "PIC.GIF", "PIC.GIF\t900  01-02-96  Old\r\n"},
      {"a shorter name is no prefix of a longer base", "SUN",
       "SUNSET.GIF       1000  05-17-96  A sunset\r\n"},
      {"the rest of a long line is no line of its own", "SUNSET.GIF",
       "HARBOR.JPG      20480  05-18-96  " + std::string(221, 'y') +
           "SUNSET.GIF 1 05-17-96  inside\r\n"},
      {"other entries only", "SUNSET.GIF",
       "Header line\r\n\r\n" + Around + Bar + "continued\r\n   \r\nLAST.GIF 1 2 three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::snprintf(record_.name, sizeof record_.name, "%s", c.name);
    record_.flags = 0;
    record_.description_updated = true;  // from the file before
    EXPECT_BYTES_EQ(c.list, update(c.list));
    EXPECT_NE(0, record_.flags & FileFlag::NoDescription);
    EXPECT_FALSE(record_.description_updated);
    EXPECT_FALSE(file_exists(work_path()));
  }
}

TEST_F(UpdateDescription, EntryEndsAtTheFirstLineThatIsNoContinuation) {
  struct Case {
    const char* what;
    std::string after;
  };
  const Case cases[] = {
      {"another continuation character", "   + not ours\r\n"},
      {"a tab before the bar", "\t| indented with a tab\r\n"},
      {"a blank line", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tail = c.after + Bar + "after the end\r\n";
    for (Int disposition : {KeepFailed, DeleteFailed}) {
      record_.result = GifNoImage;
      record_.disposed = disposition;
      const std::string got = update(SunsetEntry + tail);
      const std::string entry = (disposition == DeleteFailed)
                                    ? ""
                                    : "SUNSET.GIF     123456  05-17-96  A sunset over the sea\r\n" +
                                          Bar + "Taken from the pier\r\n" + Bar +
                                          "(640x480x256)\r\n";
      EXPECT_BYTES_EQ(entry + tail, got);
    }
  }
}

TEST_F(UpdateDescription, ContinuationColumn) {
  struct Case {
    const char* what;
    Int column;
    std::string lead_in;
  };
  const Case cases[] = {
      {"column 10: nine blanks", 10, blanks(9) + "| "},
      {"column 1: the bar first", 1, "| "},
      {"below 1 counts as 1", -5, "| "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context_.settings.sec_desc_col = c.column;
    const std::string got = update("SUNSET.GIF 1 05-17-96  \r\n");
    EXPECT_BYTES_EQ("SUNSET.GIF     123456  05-17-96  \r\n" + c.lead_in + "(640x480x256)\r\n", got);
  }
  // Written in column 1, such a line is no continuation when read again.
  EXPECT_EQ(LineKind::Other, classify_line("| (640x480x256)\n", '|'));
}

TEST_F(UpdateDescription, InformationLineIsCutToItsLine) {
  // 200 columns of lead-in and 9 x 10 characters of name do not fit 255.
  context_.settings.info_fmt =
      "@FILENAME@@FILENAME@@FILENAME@@FILENAME@@FILENAME@@FILENAME@@FILENAME@@FILENAME@";
  context_.settings.sec_desc_col = 200;
  const std::string got = update("SUNSET.GIF 1 05-17-96\r\n");
  std::string names;
  for (int i = 0; i < 8; ++i) names += "SUNSET.GIF";
  const std::string line = (blanks(199) + "| " + names).substr(0, 255);
  EXPECT_BYTES_EQ("SUNSET.GIF     123456  05-17-96  \r\n" + line + "\r\n", got);
}

TEST_F(UpdateDescription, NameWithoutExtensionGetsABareDot) {
  std::snprintf(record_.name, sizeof record_.name, "%s", "SUNSET");
  const std::string got = update("SUNSET           1000  05-17-96  No extension\r\n");
  EXPECT_BYTES_EQ("SUNSET.        123456  05-17-96  No extension\r\n" + Bar + "(640x480x256)\r\n",
                  got);
}

TEST_F(UpdateDescription, OldTextIsExpandedOnlyWhenItMovesToAContinuation) {
  const std::string old = "SUNSET.GIF       1000  05-17-96  See @FILENAME@\r\n";
  context_.settings.info_pos = 0;
  EXPECT_BYTES_EQ("SUNSET.GIF     123456  05-17-96  See @FILENAME@\r\n" + Bar + "(640x480x256)\r\n",
                  update(old));
  context_.settings.info_pos = 1;
  EXPECT_BYTES_EQ("SUNSET.GIF     123456  05-17-96  (640x480x256)\r\n" + Bar + "See SUNSET.GIF\r\n",
                  update(old));
}

TEST_F(UpdateDescription, OddFirstLines) {
  struct Case {
    const char* what;
    Int info_pos;
    std::string old;
    std::string want;
  };
  const std::string info = Bar + "(640x480x256)\r\n";
  // The expansion holds 4095 characters: lead-in, then 4062 of the text.
  const std::string huge_text = std::string(4062, 'z') + "SUNSET.GIF 1 2 " + std::string(900, 'z');
  const std::string long_text(300, 'x');
  const Case cases[] = {
      {"short of the text column: only the line end", 0, "SUNSET.GIF 1 05-17-96\r\n",
       "SUNSET.GIF     123456  05-17-96  \r\n" + info},
      {"short, information first: no empty continuation", 1, "SUNSET.GIF 1 05-17-96\r\n",
       "SUNSET.GIF     123456  05-17-96  (640x480x256)\r\n"},
      {"fewer than three words: blanks for the date", 0, "SUNSET.GIF 1\r\n",
       "SUNSET.GIF     123456            \r\n" + info},
      {"a long date word is cut to its field", 0, "SUNSET.GIF 1 2024-05-17T10:00\r\n",
       (IntBits == 16 ? "SUNSET.GIF     123456  2024-05-1  "
                      : "SUNSET.GIF     123456  2024-05-17T  ") +
           std::string("\r\n") + info},
      {"the last line without its line end", 0,
       "SUNSET.GIF       1000  05-17-96  A sunset over the sea",
       "SUNSET.GIF     123456  05-17-96  A sunset over the sea\r\n" + info},
      {"a line longer than one read keeps its whole text", 0,
       "SUNSET.GIF       1000  05-17-96  " + long_text + "\r\n" + Around,
       "SUNSET.GIF     123456  05-17-96  " + long_text + "\r\n" + info + Around},
      {"a long line, information first", 1,
       "SUNSET.GIF       1000  05-17-96  " + long_text + "\r\n",
       "SUNSET.GIF     123456  05-17-96  (640x480x256)\r\n" + Bar + long_text + "\r\n"},
      {"a line too long to expand whole keeps its tail", 1,
       "SUNSET.GIF       1000  05-17-96  " + huge_text + "\r\n",
       "SUNSET.GIF     123456  05-17-96  (640x480x256)\r\n" + Bar + huge_text + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context_.settings.info_pos = c.info_pos;
    EXPECT_BYTES_EQ(c.want, update(c.old));
  }
}

TEST_F(UpdateDescription, LongLineOfADeletedEntryGoesWhole) {
  record_.result = GifNoImage;
  record_.disposed = DeleteFailed;
  const std::string old = "SUNSET.GIF       1000  05-17-96  " + std::string(300, 'x') + "\r\n" +
                          Bar + std::string(280, 'y') + "\r\n" + Around;
  EXPECT_BYTES_EQ(Around, update(old));
}

TEST_F(UpdateDescription, LinesAfterACtrlZAreKept) {
  EXPECT_BYTES_EQ("Header\r\n" + Around, update("Header\r\n\x1A" + Around));
}

TEST_F(UpdateDescription, CtrlZReadAsACharacterStaysOne) {
  // After a carriage return a Ctrl-Z is a character of its line; written
  // back bare it would end the list for every text reader after it.
  const std::string guarded = "OTHER.ZIP         27  03-04-96  Other\r\x1A more\r\n";
  const std::string sunset = "SUNSET.GIF     123456  05-17-96  A sunset over the sea\r\x1A\r\n";
  const std::string info = Bar + "(640x480x256)\r\n";
  for (Int info_pos : {0, 1}) {
    SCOPED_TRACE(info_pos);
    context_.settings.info_pos = info_pos;
    const std::string old =
        guarded + "SUNSET.GIF       1000  05-17-96  A sunset over the sea\r\x1A\r\n" + guarded;
    const std::string want = info_pos == 0
                                 ? guarded + sunset + info + guarded
                                 : guarded + "SUNSET.GIF     123456  05-17-96  (640x480x256)\r\n" +
                                       Bar + "A sunset over the sea\r\x1A\r\n" + guarded;
    EXPECT_BYTES_EQ(want, update(old));
  }
}

TEST_F(UpdateDescription, ZeroBytesAreCopiedAsRead) {
  // A crash can leave zero bytes in a file; they are bytes of the list like
  // any other, and a line holding one is no entry or continuation.
  struct Case {
    const char* what;
    Int info_pos;
    std::string old;
    std::string want;
    bool matched;
  };
  const std::string zero(1, '\0');
  const std::string stained =
      "HARBOR.JPG      20480  05-18-96  Boats" + zero + "at dawn" + zero + "\r\n";
  const std::string sunset = "SUNSET.GIF     123456  05-17-96  A sunset over the sea\r\n";
  const std::string info = Bar + "(640x480x256)\r\n";
  const std::string long_text = std::string(300, 'x') + zero + "y";
  const Case cases[] = {
      {"a stained line before the entry, a block of zeros after it", 0,
       stained + SunsetEntry + std::string(300, '\0'),
       stained + sunset + Bar + "Taken from the pier\r\n" + info + std::string(300, '\0'), true},
      {"a stained entry line stays as it is", 0,
       "SUNSET.GIF 1000 05-17-96" + zero + "\r\n" + Around,
       "SUNSET.GIF 1000 05-17-96" + zero + "\r\n" + Around, false},
      {"a stained continuation ends the entry", 0,
       "SUNSET.GIF       1000  05-17-96  A sunset over the sea\r\n" + Bar + zero + "\r\n",
       sunset + info + Bar + zero + "\r\n", true},
      {"a zero in the rest of a long first line", 0,
       "SUNSET.GIF       1000  05-17-96  " + long_text + "\r\n" + Around,
       "SUNSET.GIF     123456  05-17-96  " + long_text + "\r\n" + info + Around, true},
      {"the same, information first", 1,
       "SUNSET.GIF       1000  05-17-96  " + long_text + "\r\n" + Around,
       "SUNSET.GIF     123456  05-17-96  (640x480x256)\r\n" + Bar + long_text + "\r\n" + Around,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context_.settings.info_pos = c.info_pos;
    record_.flags = 0;
    EXPECT_BYTES_EQ(c.want, update(c.old));
    EXPECT_EQ(c.matched, (record_.flags & FileFlag::NoDescription) == 0);
    EXPECT_EQ(c.matched, record_.description_updated);
  }
}

TEST_F(UpdateDescription, EntryFoundHoweverOftenItRepeats) {
  // A list naming the file 65536 times still names it.
  std::snprintf(record_.name, sizeof record_.name, "%s", "A");
  std::string old;
  for (int i = 0; i < 65536; ++i) old += "A 1\r\n";
  const std::string got = update(old);
  EXPECT_EQ(std::size_t(65536) * (35 + Bar.size() + 15), got.size());
  EXPECT_EQ(0, record_.flags & FileFlag::NoDescription);
}

// Nothing holds a work file but the run writing it, so one that nobody
// holds was left by a run that was stopped; the list never depends on it.
TEST_F(UpdateDescription, LeftOverWorkFileIsRemovedWithAWarningAndTheUpdateGoesOn) {
  write_file(work_path(), "earlier run\r\n");
  ConsoleCapture console;
  EXPECT_BYTES_EQ("SUNSET.GIF     123456  05-17-96  A sunset over the sea\r\n" + Bar +
                      "Taken from the pier\r\n" + Bar + "(640x480x256)\r\n",
                  update(SunsetEntry));
  EXPECT_FALSE(file_exists(work_path()));
  EXPECT_NE(std::string::npos, console.text().find("WARNING: Removed work file '" + work_path() +
                                                   "' left by an interrupted run"))
      << console.text();
  EXPECT_EQ(1u, timing_.pauses.size());
  EXPECT_EQ(0, record_.flags & FileFlag::NoDescription);
}

TEST_F(UpdateDescription, WorkFileHeldByAnotherRunStopsTheUpdate) {
  write_file(work_path(), "another run's\r\n");
  ChildHolder other_run(work_path(), "r+b", DenyReadWrite);
  ASSERT_TRUE(other_run.opened());
  ConsoleCapture console;
  EXPECT_BYTES_EQ(SunsetEntry, update(SunsetEntry, DescriptionBackupFailed));
  // Read once it is let go: Windows lets nobody read it while it is held.
  other_run.release();
  EXPECT_EQ("another run's\r\n", read_file(work_path()));
  EXPECT_NE(std::string::npos, console.text().find("ERROR: Can't create backup description file"));
  // Waited for some 15 seconds in all, then the report.
  const std::vector<int>& pauses = timing_.pauses;
  ASSERT_LT(2u, pauses.size());
  EXPECT_EQ(273, std::accumulate(pauses.begin(), pauses.end() - 1, 0));
  EXPECT_EQ(55, pauses.back());
  EXPECT_EQ(0, record_.flags & FileFlag::NoDescription);
}

TEST_F(UpdateDescription, WorkFileHeldForAMomentIsWaitedFor) {
  write_file(work_path(), "another run's\r\n");
  ChildHolder other_run(work_path(), "r+b", DenyReadWrite);
  ASSERT_TRUE(other_run.opened());
  ReleasingTiming released(&other_run, work_path(), 3);
  ConsoleCapture console;
  update(SunsetEntry, 0);
  EXPECT_FALSE(file_exists(work_path()));
  EXPECT_TRUE(record_.description_updated);
  EXPECT_EQ((std::vector<int>{1, 2, 4}), released.pauses);
  EXPECT_EQ(std::string::npos, console.text().find("WARNING")) << console.text();
}

// On Windows another node's update leaves the list's name for a moment:
// such a list is no read-only one, it is waited for, and keeps its spelling.
TEST_F(UpdateDescription, AListAwayForAMomentIsWaitedForAndKeepsItsSpelling) {
  write_file(list_path(), SunsetEntry + Around);
  const std::string away = area_.file("up/away.tmp");
  ASSERT_EQ(0, std::rename(list_path().c_str(), away.c_str()));
  // The other run holds its work file, about to give it the list's name.
  write_file(work_path(), "another run's\r\n");
  ChildHolder other_run(work_path(), "r+b", DenyReadWrite);
  ASSERT_TRUE(other_run.opened());
  class Back : public FakeTiming {
   public:
    Back(ChildHolder* holder, const std::string& work, const std::string& from,
         const std::string& to)
        : holder_(holder), work_(work), from_(from), to_(to) {}
    void pause(EnvironmentKind kind, std::int16_t ticks) override {
      FakeTiming::pause(kind, ticks);
      if (pauses.size() != 1) return;
      holder_->release();
      std::remove(work_.c_str());
      std::rename(from_.c_str(), to_.c_str());
    }

   private:
    ChildHolder* holder_;
    std::string work_, from_, to_;
  } back(&other_run, work_path(), away, list_path());
  const std::string path = upper(list_path());
  Int code;
  std::string told;
  {
    ConsoleCapture console;
    code = update_description(context_, path.c_str(), &record_);
    told = console.text();
  }
  EXPECT_EQ(0, code) << told;
  EXPECT_EQ(std::string::npos, told.find("read-only")) << told;
  EXPECT_TRUE(record_.description_updated);
  EXPECT_EQ((std::vector<std::string>{"files.bbs"}), names_in(area_.file("up")));
  EXPECT_NE(std::string::npos, read_file(list_path()).find("(640x480x256)"));
}

// A run of old renamed the list to the work file and was stopped before
// the new list had a name: the list gets its name back, then the update.
TEST_F(UpdateDescription, ListLeftInTheWorkFileGetsItsNameBack) {
  write_file(work_path(), SunsetEntry + Around);
  ConsoleCapture console;
  const std::string path = upper(list_path());
  EXPECT_EQ(0, update_description(context_, path.c_str(), &record_));
  EXPECT_EQ(start_, current_directory());
  // The spelling it had went with its name; it comes back as given.
  EXPECT_BYTES_EQ("SUNSET.GIF     123456  05-17-96  A sunset over the sea\r\n" + Bar +
                      "Taken from the pier\r\n" + Bar + "(640x480x256)\r\n" + Around,
                  read_file(area_.file("up/FILES.BBS")));
  EXPECT_FALSE(file_exists(work_path()));
  EXPECT_NE(std::string::npos,
            console.text().find("WARNING: Description file '" + area_.file("up/FILES.BBS") +
                                "' restored from '" + area_.file("up/~PIXVET.DSC") +
                                "' left by an interrupted run"))
      << console.text();
  EXPECT_EQ(1u, timing_.pauses.size());
}

TEST_F(UpdateDescription, ReadOnlyListIsLeftAloneWithAWarning) {
  write_file(list_path(), SunsetEntry);
  ASSERT_EQ(0, chmod(list_path().c_str(), 0444));
  struct stat before;
  ASSERT_EQ(0, stat(list_path().c_str(), &before));
  ConsoleCapture console;
  EXPECT_EQ(DescriptionReadOnly,
            update_description(context_, upper(list_path()).c_str(), &record_));
  EXPECT_EQ(start_, current_directory());
  EXPECT_BYTES_EQ(SunsetEntry, read_file(list_path()));
  struct stat after;
  ASSERT_EQ(0, stat(list_path().c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(mode_t(0444), after.st_mode & 07777);
  EXPECT_FALSE(file_exists(work_path()));
  EXPECT_NE(std::string::npos, console.text().find("WARNING: Description file '" + list_path() +
                                                   "' is read-only, not updated"))
      << console.text();
  EXPECT_EQ(1u, timing_.pauses.size());
}

#ifndef _WIN32  // POSIX mode bits
TEST_F(UpdateDescription, ListKeepsItsAccessRights) {
  for (mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0600)}) {
    SCOPED_TRACE(mode);
    write_file(list_path(), SunsetEntry);
    ASSERT_EQ(0, chmod(list_path().c_str(), mode));
    EXPECT_EQ(0, update_description(context_, upper(list_path()).c_str(), &record_));
    EXPECT_EQ(0u, read_file(list_path()).find("SUNSET.GIF     123456  05-17-96  A sunset"));
    struct stat info;
    ASSERT_EQ(0, stat(list_path().c_str(), &info));
    EXPECT_EQ(mode, info.st_mode & 07777);
    EXPECT_FALSE(file_exists(work_path()));
  }
  EXPECT_TRUE(timing_.pauses.empty());
}
#endif

TEST_F(UpdateDescription, UndeletedWorkFileIsReportedAndClearedByTheNextUpdate) {
  {
    ConsoleCapture console;
    WriteAndDeleteRefused faults;
    EXPECT_BYTES_EQ(SunsetEntry, update(SunsetEntry, DescriptionWriteFailed));
    EXPECT_TRUE(file_exists(work_path()));
    const std::string text = console.text();
    EXPECT_NE(std::string::npos,
              text.find("ERROR: Can't rewrite description file, the old one is kept"));
    EXPECT_NE(std::string::npos,
              text.find("WARNING: Can't delete description work file '" + work_path() + "'"))
        << text;
  }
  ConsoleCapture console;
  EXPECT_EQ(0u, update(SunsetEntry).find("SUNSET.GIF     123456  05-17-96  A sunset"));
  EXPECT_FALSE(file_exists(work_path()));
  EXPECT_NE(std::string::npos, console.text().find("WARNING: Removed work file"));
}

TEST_F(UpdateDescription, MissingListIsReported) {
  ConsoleCapture console;
  const std::string path = upper(list_path());
  EXPECT_EQ(DescriptionBackupFailed, update_description(context_, path.c_str(), &record_));
  EXPECT_EQ(start_, current_directory());
  EXPECT_FALSE(file_exists(work_path()));
  EXPECT_FALSE(file_exists(list_path()));
  EXPECT_NE(std::string::npos, console.text().find("ERROR: Can't create backup description file"));
}

TEST_F(UpdateDescription, LockedListIsLeftAlone) {
  // Another node holds the list for longer than the retries last.
  write_file(list_path(), SunsetEntry);
  Stream* other = open_shared(list_path().c_str(), "rb", DenyWrite);
  ASSERT_NE(nullptr, other);
  ConsoleCapture console;
  const std::string path = upper(list_path());
  const Int code = update_description(context_, path.c_str(), &record_);
  stream_close(other);
  EXPECT_EQ(DescriptionOpenFailed, code);
  EXPECT_NE(std::string::npos, console.text().find("...retry 5"));
  EXPECT_NE(std::string::npos, console.text().find("ERROR: Can't open/lock description file(s)"));
  EXPECT_EQ(held_file_pauses(), timing_.pauses);
  EXPECT_BYTES_EQ(SunsetEntry, read_file(list_path()));
  EXPECT_FALSE(file_exists(work_path()));
  EXPECT_EQ(start_, current_directory());
}

#ifndef _WIN32  // Windows keeps no two names that differ only in case
// Two lists whose names differ only in case: the one the -D value names
// on disk is rewritten, and its twin keeps every byte.
TEST_F(UpdateDescription, CaseTwinOfTheListIsNeverTouched) {
  const std::string twin = "SUNSET.GIF          7  01-01-90  The other board's list\r\n";
  const char* names[][2] = {{"FILES.BBS", "files.bbs"}, {"files.bbs", "FILES.BBS"}};
  for (const auto& pair : names) {
    SCOPED_TRACE(pair[0]);
    const std::string rewritten = area_.file("up/") + pair[0];
    write_file(rewritten, SunsetEntry);
    write_file(area_.file("up/") + pair[1], twin);
    EXPECT_EQ(0, update_description(context_, rewritten.c_str(), &record_));
    EXPECT_EQ(0u, read_file(rewritten).find("SUNSET.GIF     123456  05-17-96"));
    EXPECT_BYTES_EQ(twin, read_file(area_.file("up/") + pair[1]));
    EXPECT_FALSE(file_exists(work_path()));
  }
  EXPECT_TRUE(timing_.pauses.empty());
}
#endif

// Each file operation of an update fails in turn, as a full disk or a bad
// sector would fail it: the list is always whole, old or new, no work file
// stays, and keeping the old one is always reported.
TEST_F(UpdateDescription, AnyFailingCallLeavesTheOldOrTheNewListWhole) {
  const std::string old = "Uploads\r\n" + SunsetEntry + Around;
  const std::string path = upper(list_path());
  for (Int info_pos : {0, 1}) {
    SCOPED_TRACE(info_pos);
    context_.settings.info_pos = info_pos;
    long count = 0;
    std::string want;
    {
      write_file(list_path(), old);
      FaultPlan plan;
      ASSERT_EQ(0, update_description(context_, path.c_str(), &record_));
      count = plan.calls();
      want = read_file(list_path());
      ASSERT_NE(old, want);
    }
    for (Int error : {EIO, ENOSPC}) {
      for (long n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "call " << n << " of " << count << ", error " << error);
        write_file(list_path(), old);
        ConsoleCapture console;
        Int code;
        {
          FaultPlan plan;
          plan.fail_call(n, error);
          code = update_description(context_, path.c_str(), &record_);
          EXPECT_TRUE(plan.fired());
        }
        ASSERT_EQ(0, chdir(start_.c_str()));  // a failed way back leaves it elsewhere
        const std::string got = read_file(list_path());
        const bool kept = got == old;
        EXPECT_TRUE(kept || got == want) << "against the new list: " << first_difference(want, got);
        EXPECT_FALSE(file_exists(work_path()));
        EXPECT_TRUE(only_spelling_of_the_list());
        EXPECT_EQ(!kept, code == 0) << code;
        if (kept) {
          const std::string text = console.text();
          EXPECT_TRUE(text.find("ERROR: ") != std::string::npos ||
                      text.find("WARNING: ") != std::string::npos)
              << text;
        }
      }
    }
  }
}

// Sleeps each pause out in full (a tick is 1/18.2 s), so that a run kept
// out of the list by another one retries while the other finishes, for as
// long as a board's node would: shorter waits gave up while a loaded
// machine stalled the other run's flush of the list for a second or more.
// Most rounds wait a tick or two.
class BriefPauses : public FakeTiming {
 public:
  void pause(EnvironmentKind kind, std::int16_t ticks) override {
    FakeTiming::pause(kind, ticks);
    usleep(useconds_t(ticks) * 54945);
  }
};

#ifndef _WIN32  // the other run is a forked child
// Two runs update different entries of one list at the same moment: the
// later one waits for the earlier, reads what it wrote, and both updates
// are in the list with every other line.
TEST_F(UpdateDescription, TwoRunsAtOnceBothLeaveTheirUpdate) {
  const std::string path = upper(list_path());
  const std::string old = "Uploads\r\n" + SunsetEntry + Around + "Last line\r\n";
  const std::string want = "Uploads\r\nSUNSET.GIF     123456  05-17-96  A sunset over the sea\r\n" +
                           Bar + "Taken from the pier\r\n" + Bar + "(640x480x256)\r\n" +
                           "HARBOR.JPG        777  05-18-96  Boats at dawn\r\n" + Bar +
                           "(640x480x256)\r\nLast line\r\n";
  int waited = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    write_file(list_path(), old);
    int start[2];
    ASSERT_EQ(0, pipe(start));
    std::fflush(nullptr);
    stream_flush(console());
    pid_t runs[2];
    for (int which = 0; which < 2; ++which) {
      runs[which] = fork();
      ASSERT_NE(-1, runs[which]);
      if (runs[which] == 0) {
        close(start[1]);
        ConsoleCapture quiet;
        BriefPauses timing;
        FileRecord record = record_;
        if (which == 1) {
          std::snprintf(record.name, sizeof record.name, "%s", "HARBOR.JPG");
          record.new_size = 777;
        }
        char go;
        if (read(start[0], &go, 1) < 0) _exit(90);
        const Int code = update_description(context_, path.c_str(), &record);
        // Tells the parent whether this run had to wait for the other.
        _exit(code != 0 ? int(code) : (timing.pauses.empty() ? 0 : 1));
      }
    }
    close(start[0]);
    close(start[1]);  // both start now
    for (pid_t run : runs) {
      int status = 0;
      ASSERT_EQ(run, waitpid(run, &status, 0));
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_GE(1, WEXITSTATUS(status));
      waited += WEXITSTATUS(status) == 1 ? 1 : 0;
    }
    EXPECT_BYTES_EQ(want, read_file(list_path()));
    EXPECT_FALSE(file_exists(work_path()));
  }
  // Most rounds find both at it at once (told, not required, as the timing
  // is the system's); in none of them may an update be lost.
  RecordProperty("rounds_with_a_wait", waited);
}
#endif

#ifndef _WIN32  // a file-size limit (RLIMIT_FSIZE) in a forked child
// Runs the update with files limited to limit bytes; exits 0 when it gave
// up with the write failure and left the start directory current.
[[noreturn]] void update_with_file_limit(const DescribeContext& context, const char* path,
                                         FileRecord* record, rlim_t limit,
                                         const std::string& start) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
  struct rlimit rl;
  getrlimit(RLIMIT_FSIZE, &rl);
  rl.rlim_cur = limit;
  if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(3);
  const Int code = update_description(context, path, record);
  if (code != DescriptionWriteFailed) _exit(1);
  if (current_directory() != start) _exit(2);
  _exit(0);
}
#endif

#ifndef _WIN32  // a file-size limit (RLIMIT_FSIZE) in a forked child
TEST_F(UpdateDescription, FullDiskGivesTheOldFileBack) {
  std::string old;
  for (int i = 0; i < 300; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "F%07d.GIF     %5d  05-17-96  Entry number %d\r\n", i, i, i);
    old += line;
  }
  old += SunsetEntry;
  const std::string path = upper(list_path());
  struct Case {
    const char* what;
    rlim_t limit;
  };
  // The new list is longer than the old one by the information line.
  const Case cases[] = {
      {"fails in the last bytes", rlim_t(old.size() + 4)},
      {"fails early", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(list_path(), old);
    EXPECT_EXIT(update_with_file_limit(context_, path.c_str(), &record_, c.limit, start_),
                ::testing::ExitedWithCode(0), "");
    EXPECT_BYTES_EQ(old, read_file(list_path()));
    EXPECT_FALSE(file_exists(work_path()));
  }
}
#endif

TEST(ClassifyLine, Kinds) {
  struct Case {
    const char* line;
    LineKind want;
  };
  const Case cases[] = {
      {"PIC.GIF  123", LineKind::Entry},
      {"PIC.GIF", LineKind::Entry},  // the last line, without a line end
      {"A", LineKind::Entry},
      {"ABCDEFGH.JPG 1", LineKind::Entry},   // 12 characters
      {"ABCDEFGHI.JPG 1", LineKind::Other},  // 13
      {"_-#!$&(){}^' 1", LineKind::Entry},
      {"~PIX.DSC 1", LineKind::Entry},
      {"README 1", LineKind::Entry},
      {"A.B.C 1", LineKind::Other},  // two dots
      {".GIF 1", LineKind::Other},
      {"pic.gif 1", LineKind::Other},
      {"PIC.GIF\n", LineKind::Other},
      {"PIC.GIF\t1", LineKind::Other},
      {"PIC*.GIF 1", LineKind::Other},
      {"   | more", LineKind::Continuation},
      {" |", LineKind::Continuation},
      {"   + more", LineKind::Other},
      {"\t| more", LineKind::Other},
      {"   \n", LineKind::Other},
      {"   ", LineKind::Other},
      {"", LineKind::Other},
      {"\n", LineKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.want, classify_line(c.line, '|'));
  }
  EXPECT_EQ(LineKind::Continuation, classify_line("   + more", '+'));
  EXPECT_EQ(LineKind::Other, classify_line("   | more", '+'));
}

// A file of the batches below: its name, what became of it, its new size.
struct BatchFile {
  const char* name;
  Disposition disposed;
  std::int32_t new_size;
};

class DescribeBatch : public UpdateDescription {
 protected:
  std::vector<FileRecord> records_of(const std::vector<BatchFile>& files) {
    std::vector<FileRecord> records;
    for (const BatchFile& file : files) {
      FileRecord record = record_;
      std::snprintf(record.name, sizeof record.name, "%s", file.name);
      record.disposed = file.disposed;
      record.new_size = file.new_size;
      records.push_back(record);
    }
    return records;
  }
  DescribeItem item_for(FileRecord* record) const {
    DescribeItem item = {};
    item.context = context_;
    item.record = record;
    return item;
  }
  // The list after the files' updates made one by one, and their records.
  std::string one_by_one(const std::string& list, std::vector<FileRecord>* records) {
    write_file(list_path(), list);
    const std::string path = upper(list_path());
    for (FileRecord& record : *records) {
      EXPECT_EQ(0, update_description(context_, path.c_str(), &record));
    }
    return read_file(list_path());
  }
  // The same in one batch; every file must join it.
  std::string batched(const std::string& list, std::vector<FileRecord>* records) {
    write_file(list_path(), list);
    std::vector<DescribeItem> items;
    for (FileRecord& record : *records) {
      EXPECT_TRUE(joins_batch(items.data(), Int(items.size()), context_, record)) << record.name;
      items.push_back(item_for(&record));
    }
    const std::string path = upper(list_path());
    DescribeFailure failure;
    update_descriptions(items.data(), Int(items.size()), path.c_str(), &failure);
    EXPECT_EQ(0, failure.code);
    EXPECT_EQ(start_, current_directory());
    return read_file(list_path());
  }
};

// One rewrite for a run's files gives the list, and the records, that
// their updates one after the other give.
TEST_F(DescribeBatch, OneRewriteWritesWhatTheUpdatesOneByOneWrite) {
  const std::string long_text(300, 'x');
  struct Case {
    const char* what;
    std::string list;
    std::vector<BatchFile> files;
    Int info_pos;
  };
  const Case cases[] = {
      {"entries apart, in another order than the files",
       Around + SunsetEntry + "PIER.BMP          10  05-19-96  The pier\r\n" + "A line of text\r\n",
       {{"PIER.BMP", KeepFailed, 70},
        {"SUNSET.GIF", KeepFailed, 90},
        {"HARBOR.JPG", KeepFailed, 20}},
       0},
      {"information first",
       SunsetEntry + Around,
       {{"HARBOR.JPG", KeepFailed, 20}, {"SUNSET.GIF", KeepFailed, 90}},
       1},
      {"renamed, deleted, not listed",
       SunsetEntry + Around + "GONE.GIF          10  05-19-96  Gone\r\n" + Bar + "for good\r\n",
       {{"SUNSET.GIF", RenameFailed, 1000},
        {"GONE.GIF", DeleteFailed, 0},
        {"NEW.GIF", KeepFailed, 5}},
       0},
      {"an entry twice, the last line open, a long line between",
       SunsetEntry + "X " + long_text + "\r\n" + Around + "SUNSET.GIF 1 05-17-96 again",
       {{"HARBOR.JPG", KeepFailed, 20}, {"SUNSET.GIF", KeepFailed, 90}},
       0},
      {"a Ctrl-Z read as a character, and lines after an end-of-file mark",
       "SUNSET.GIF 1 05-17-96 A\r\x1A sunset\r\n\x1A" + Around,
       {{"SUNSET.GIF", KeepFailed, 90}, {"HARBOR.JPG", KeepFailed, 20}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context_.settings.info_pos = c.info_pos;
    std::vector<FileRecord> one = records_of(c.files);
    std::vector<FileRecord> all = records_of(c.files);
    const std::string want = one_by_one(c.list, &one);
    EXPECT_BYTES_EQ(want, batched(c.list, &all));
    for (std::size_t i = 0; i < one.size(); ++i) {
      SCOPED_TRACE(one[i].name);
      EXPECT_EQ(one[i].flags, all[i].flags);
      EXPECT_EQ(one[i].description_updated, all[i].description_updated);
    }
  }
}

// Files whose entries one entry line could stand for are never in one
// rewrite: the later update must read what the earlier one wrote.
TEST_F(DescribeBatch, FilesOneEntryCouldNameAreUpdatedApart) {
  struct Case {
    const char* what;
    BatchFile first;
    BatchFile second;
    bool joins;
  };
  const Case cases[] = {
      {"different names", {"PIC.GIF", KeepFailed, 1}, {"PIC.JPG", KeepFailed, 1}, true},
      {"a name and the same with an extension",
       {"PIC", KeepFailed, 1},
       {"PIC.GIF", KeepFailed, 1},
       false},
      {"the other way round", {"PIC.GIF", KeepFailed, 1}, {"PIC", KeepFailed, 1}, false},
      {"twins of another case", {"PIC.GIF", KeepFailed, 1}, {"PIC.GIF", KeepFailed, 1}, false},
      {"renamed to the other's name",
       {"PIC.GIF", RenameFailed, 1},
       {"PIC.BAD", KeepFailed, 1},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FileRecord> records = records_of({c.first, c.second});
    const DescribeItem item = item_for(&records[0]);
    EXPECT_EQ(c.joins, joins_batch(&item, 1, context_, records[1]));
  }
  // A continuation in column 1 could read as an entry line.
  std::vector<FileRecord> records =
      records_of({{"A.GIF", KeepFailed, 1}, {"B.GIF", KeepFailed, 1}});
  context_.settings.sec_desc_col = 1;
  const DescribeItem item = item_for(&records[0]);
  EXPECT_FALSE(joins_batch(&item, 1, context_, records[1]));
}

TEST(ClassifyLine, LongNamesTakeAnyNameUpToTheLongestTheBuildSees) {
  const std::string longest(std::size_t(SearchNameMax), 'n');
  struct Case {
    std::string line;
    LineKind want;
  } cases[] = {
      {"harbour-sunset-2026.gif 460", IntBits == 16 ? LineKind::Other : LineKind::Entry},
      {"pic.gif 1", LineKind::Entry},  // lower case
      {"Pic.Gif", LineKind::Entry},
      {"pic.gif\n", LineKind::Entry},  // the name alone on its line
      {"a.b.c 1", LineKind::Entry},    // any dots
      {"caf\x82.gif 1", LineKind::Entry},
      {longest + " 1", LineKind::Entry},
      {longest + "n 1", LineKind::Other},  // one too many
      {".gif 1", LineKind::Other},
      {"\tpic.gif 1", LineKind::Other},
      {"   | more", LineKind::Continuation},
      {"   more", LineKind::Other},
      {"", LineKind::Other},
      {"\n", LineKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.want, classify_line(c.line.c_str(), '|', true));
  }
}

}  // namespace
