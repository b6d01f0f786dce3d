// (tests/comments/expand_test.cpp)
// @-variable expansion and the loading of the comment templates.
#include "comments/expand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "run/run_state.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives expand_variables() a fixed record and fixed settings, so the inserted values are known in
// advance. The global run_state supplies board, sysop, date and time, and record_ describes one
// graphic; a test changes either of them before it calls expand().
class ExpandVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    run_state = RunState{};
    run_state.disk_buffer = disk_;
    snprintf(run_state.run_date, sizeof run_state.run_date, "03-07-24");
    snprintf(run_state.run_time, sizeof run_state.run_time, "14:05:09");
    snprintf(run_state.settings.board_name, sizeof run_state.settings.board_name, "Night Owl");
    snprintf(run_state.settings.sysop_name, sizeof run_state.settings.sysop_name, "Ann Op");
    // Zero flags make @COMP@ read "None"; a test that sets a flag starts from there.
    std::memset(&record_, 0, sizeof record_);
    snprintf(record_.name, sizeof record_.name, "SUNSET.GIF");
    record_.format = GIF89a;
    record_.original_size = 123456;
    record_.new_size = 123400;
    record_.width = 640;
    record_.height = 480;
    record_.colors = 256;
    snprintf(record_.colors_text, sizeof record_.colors_text, "256");
  }

  // Expands text in a buffer of size bytes.
  std::string expand(const std::string& text, std::size_t size = 4096) {
    // size is the limit told to expand_variables() and may be smaller than the text: 4092
    // characters, "x" and "@WID@" make 4098, passed with a size of 4096. The vector then gets 4099
    // bytes, so that the copy below fits with its terminator.
    std::vector<char> buffer(size < text.size() + 1 ? text.size() + 1 : size, 0);
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    char* result = expand_variables(&record_, buffer.data(), std::int32_t(size));
    // The expansion works in place and returns the buffer it was given, even when it refuses the
    // text.
    EXPECT_EQ(buffer.data(), result);
    return buffer.data();
  }

  char disk_[DiskBufferSize];
  FileRecord record_;
  FakeTiming timing_;
};

TEST_F(ExpandVariables, EveryVariableInTableOrder) {
  EXPECT_EQ(
      "Night Owl|03-07-24|14:05:09|Ann Op|1.20|SUNSET.GIF|GIF89a|123456|123400|640|480|256|256|"
      "None",
      expand("@BOARDNAME@|@SYSDATE@|@SYSTIME@|@SYSOPNAME@|@VERSION@|@FILENAME@|@FORMAT@|"
             "@OSIZE@|@NSIZE@|@WID@|@HGT@|@COL@|@SCOL@|@COMP@"));
  EXPECT_TRUE(timing_.pauses.empty());
}

TEST_F(ExpandVariables, OnlyExactNamesExpand) {
  struct Case {
    const char* text;
    const char* want;
  };
  // A name must match whole and in upper case. A '@' that opens no known name is kept and the scan
  // moves on by one character: in "@@WID@" the first '@' stays and the second still opens WID,
  // which gives "@640".
  const Case cases[] = {
      {"@WID@x@HGT@, @SCOL@ colours", "640x480, 256 colours"},
      {"@wid@ and @WIDTH@", "@wid@ and @WIDTH@"},
      {"@@WID@", "@640"},
      {"user@@BOARDNAME@", "user@Night Owl"},
      {"ends in @", "ends in @"},
      {"@", "@"},
      {"@WID", "@WID"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, expand(c.text));
  }
  EXPECT_TRUE(timing_.pauses.empty());
}

TEST_F(ExpandVariables, ValuesFollowTheRecordAndAreNotScannedAgain) {
  // A value that itself looks like a variable comes out as it is, because the scan goes on behind
  // the inserted text.
  snprintf(run_state.settings.board_name, sizeof run_state.settings.board_name, "@WID@");
  record_.format = JPEG;
  record_.width = -1;  // what pixvet holds for a width of 65535
  record_.colors = 16777216;
  record_.original_size = 2147483647;
  EXPECT_EQ("@WID@ JPEG -1 16777216 2147483647 None",
            expand("@BOARDNAME@ @FORMAT@ @WID@ @COL@ @OSIZE@ @COMP@"));
  // The record's format is still JPEG here, so the flag alone turns "None" into "GIFLITE".
  record_.flags = GifLite;
  EXPECT_EQ("GIFLITE", expand("@COMP@"));
}

TEST_F(ExpandVariables, OutputBeyondTheLimitLeavesTextUnchangedWithOneWarning) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t size;
    bool expands;
  };
  // With "640" for "@WID@" this makes 4095 characters, the most that fit in 4096 bytes with the
  // terminator; one more character on either side of the variable is refused. The 8192-byte row
  // shows that this limit holds in a larger buffer too. The last two rows test the caller's own
  // size: ten digits and a terminator need 11 bytes.
  const std::string x4092(4092, 'x');
  const Case cases[] = {
      {"4095 characters fit", x4092 + "@WID@", 4096, true},
      {"a value past 4095", x4092 + "x@WID@", 4096, false},
      {"a character past 4095", x4092 + "@WID@y", 4096, false},
      {"a long plain text in a larger buffer", std::string(4096, 'x'), 8192, false},
      {"fits the caller's buffer", "@OSIZE@", 11, true},
      {"one past the caller's buffer", "@OSIZE@", 10, false},
  };
  record_.original_size = 2147483647;  // seven characters of name, ten of value
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so that the single pause counted below belongs to that row's
    // warning.
    FakeTiming timing;
    ConsoleCapture console;
    std::string got = expand(c.text, c.size);
    if (c.expands) {
      EXPECT_NE(c.text, got);
      EXPECT_EQ(std::string::npos, got.find('@'));
      EXPECT_TRUE(timing.pauses.empty());
    } else {
      EXPECT_EQ(c.text, got);
      EXPECT_EQ(1u, timing.pauses.size());
      EXPECT_NE(std::string::npos,
                console.text().find(
                    "WARNING: Buffer overrun translating @-variables...translation stopped"));
    }
  }
}

class LoadCommentTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    run_state = RunState{};
    run_state.disk_buffer = disk_;
  }
  // The blocks must be released before run_state is reset, since it holds the only pointers to
  // them. Pointers of templates that a test did not load are null here.
  void TearDown() override {
    release_block(run_state.comment_buffer);
    release_block(run_state.gif_template);
    release_block(run_state.jpeg_template);
    run_state = RunState{};
  }
  void set(char* field, const char* value) { snprintf(field, PathSettingMax + 1, "%s", value); }

  char disk_[DiskBufferSize];
  TempDir dir_;
  // Declared after dir_, whose path it needs, and so destroyed before it. The settings hold bare
  // names such as "GIF.TPL", which are found through the current directory.
  ScopedDirectory here_{dir_.path()};
  FakeTiming timing_;
};

TEST_F(LoadCommentTemplates, NoTemplatesConfiguredAllocatesNothing) {
  EXPECT_EQ(0, load_comment_templates());
  EXPECT_EQ(nullptr, run_state.comment_buffer);
  EXPECT_EQ(nullptr, run_state.gif_template);
  EXPECT_EQ(nullptr, run_state.jpeg_template);
}

TEST_F(LoadCommentTemplates, GifTemplateAloneIsLoadedLineByLine) {
  // The file name is in lower case and the setting in upper case, so the open has to ignore case.
  // Each CR LF pair arrives in the template as a single newline.
  write_file(dir_.file("gif.tpl"), "Line one\r\nLine two\r\nLine three\r\n");
  set(run_state.settings.gif_cmt_tpl, "GIF.TPL");
  EXPECT_EQ(0, load_comment_templates());
  ASSERT_NE(nullptr, run_state.comment_buffer);
  ASSERT_NE(nullptr, run_state.gif_template);
  EXPECT_EQ(nullptr, run_state.jpeg_template);
  EXPECT_STREQ("Line one\nLine two\nLine three\n", run_state.gif_template);
  EXPECT_TRUE(timing_.pauses.empty());
}

TEST_F(LoadCommentTemplates, LongTemplateIsCutToFitItsBuffer) {
  // Thirty lines of 100 characters. The text has to be longer than TemplateSize - 1 for the cut to
  // be tested; the last byte of the template is kept for the terminator.
  std::string line(99, 'j');
  line += "\n";
  std::string text;
  for (int i = 0; i < 30; ++i) text += line;  // 3000 characters
  write_file(dir_.file("jpeg.tpl"), text);
  set(run_state.settings.jpeg_cmt_tpl, "JPEG.TPL");
  EXPECT_EQ(0, load_comment_templates());
  EXPECT_EQ(nullptr, run_state.gif_template);
  ASSERT_NE(nullptr, run_state.jpeg_template);
  EXPECT_EQ(text.substr(0, TemplateSize - 1), std::string(run_state.jpeg_template));
}

TEST_F(LoadCommentTemplates, MissingFileEndsWith162AfterTheRetries) {
  // The JPEG template exists, so the error can come only from the GIF one.
  write_file(dir_.file("jpeg.tpl"), "jpeg\n");
  set(run_state.settings.gif_cmt_tpl, "MISSING.TPL");
  set(run_state.settings.jpeg_cmt_tpl, "JPEG.TPL");
  ConsoleCapture console;
  EXPECT_EQ(162, load_comment_templates());
  std::string text = console.text();
  EXPECT_NE(std::string::npos, text.find("retry 5"));
  EXPECT_NE(std::string::npos, text.find("ERROR: Can't open comment file 'MISSING.TPL'"));
  EXPECT_EQ(6u, timing_.pauses.size());  // five retry reports and the failure
}

// A read error in the middle of a template is no end of it: a comment cut
// there would go into every file of the run.
TEST_F(LoadCommentTemplates, ReadErrorEndsWith110) {
  write_file(dir_.file("gif.tpl"), "Line one\r\n");
  write_file(dir_.file("jpeg.tpl"), "jpeg\n");
  set(run_state.settings.gif_cmt_tpl, "GIF.TPL");
  set(run_state.settings.jpeg_cmt_tpl, "JPEG.TPL");
  struct Case {
    long read;         // the read that fails, counted over both files
    const char* name;  // the file reported
  };
  // Each file takes two reads: its text, then the end.
  const Case cases[] = {{1, "GIF.TPL"}, {2, "GIF.TPL"}, {3, "JPEG.TPL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    ConsoleCapture console;
    FaultPlan plan;
    plan.fail_call_of(FileOperation::Read, c.read);
    EXPECT_EQ(110, load_comment_templates());
    // Proves that the planned read was reached, so the 110 comes from the injected error.
    EXPECT_TRUE(plan.fired());
    EXPECT_NE(std::string::npos,
              console.text().find(std::string("ERROR: Can't read comment file '") + c.name + "'"))
        << console.text();
    // Read 3 fails after the GIF template was loaded, so blocks may exist even though the call
    // failed. They are released here because the next load replaces the pointers, and set to null
    // so that TearDown does not release them twice.
    release_block(run_state.comment_buffer);
    release_block(run_state.gif_template);
    release_block(run_state.jpeg_template);
    run_state.comment_buffer = run_state.gif_template = run_state.jpeg_template = nullptr;
  }
  // One pause for each of the three rows: a failed read is reported at once, without the five
  // retries a failed open gets.
  EXPECT_EQ(3u, timing_.pauses.size());
}

}  // namespace
