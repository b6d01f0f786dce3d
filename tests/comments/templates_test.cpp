// (tests/comments/templates_test.cpp)
// Loading the comment templates: which are loaded, how they are cut, and
// the codes a missing or unreadable template file ends the run with.
#include "comments/templates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"
#include "vocabulary/codes.h"

namespace {

class LoadCommentTemplates : public ::testing::Test {
 protected:
  void TearDown() override { release(); }
  void set(char* field, const char* value) { snprintf(field, PathSettingMax + 1, "%s", value); }
  Int load() { return load_comment_templates(settings_, &got_); }
  // What a failed load left is the caller's to release.
  void release() {
    release_block(got_.comment_buffer);
    release_block(got_.templates[GifTemplate]);
    release_block(got_.templates[JpegTemplate]);
    got_ = CommentTemplates{};
  }

  Settings settings_{};
  CommentTemplates got_{};
  TempDir dir_;
  ScopedDirectory here_{dir_.path()};
  FakeTiming timing_;
};

TEST_F(LoadCommentTemplates, NoTemplatesConfiguredAllocatesNothing) {
  EXPECT_EQ(0, load());
  EXPECT_EQ(nullptr, got_.comment_buffer);
  EXPECT_EQ(nullptr, got_.templates[GifTemplate]);
  EXPECT_EQ(nullptr, got_.templates[JpegTemplate]);
}

TEST_F(LoadCommentTemplates, GifTemplateAloneIsLoadedLineByLine) {
  write_file(dir_.file("gif.tpl"), "Line one\r\nLine two\r\nLine three\r\n");
  set(settings_.gif_cmt_tpl, "GIF.TPL");
  EXPECT_EQ(0, load());
  ASSERT_NE(nullptr, got_.comment_buffer);
  ASSERT_NE(nullptr, got_.templates[GifTemplate]);
  EXPECT_EQ(nullptr, got_.templates[JpegTemplate]);
  EXPECT_STREQ("Line one\nLine two\nLine three\n", got_.templates[GifTemplate]);
  EXPECT_TRUE(timing_.pauses.empty());
}

TEST_F(LoadCommentTemplates, LongTemplateIsCutToFitItsBuffer) {
  std::string line(99, 'j');
  line += "\n";
  std::string text;
  for (int i = 0; i < 30; ++i) text += line;  // 3000 characters
  write_file(dir_.file("jpeg.tpl"), text);
  set(settings_.jpeg_cmt_tpl, "JPEG.TPL");
  EXPECT_EQ(0, load());
  EXPECT_EQ(nullptr, got_.templates[GifTemplate]);
  ASSERT_NE(nullptr, got_.templates[JpegTemplate]);
  EXPECT_EQ(text.substr(0, TemplateSize - 1), std::string(got_.templates[JpegTemplate]));
}

TEST_F(LoadCommentTemplates, MissingFileEndsWith162AfterTheRetries) {
  write_file(dir_.file("jpeg.tpl"), "jpeg\n");
  set(settings_.gif_cmt_tpl, "MISSING.TPL");
  set(settings_.jpeg_cmt_tpl, "JPEG.TPL");
  ConsoleCapture console;
  EXPECT_EQ(162, load());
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
  set(settings_.gif_cmt_tpl, "GIF.TPL");
  set(settings_.jpeg_cmt_tpl, "JPEG.TPL");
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
    EXPECT_EQ(110, load());
    EXPECT_TRUE(plan.fired());
    EXPECT_NE(std::string::npos,
              console.text().find(std::string("ERROR: Can't read comment file '") + c.name + "'"))
        << console.text();
    release();
  }
  EXPECT_EQ(3u, timing_.pauses.size());
}

}  // namespace
