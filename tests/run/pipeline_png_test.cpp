// (tests/run/pipeline_png_test.cpp)
// Whole runs on PNG uploads: unknown without PNG_CHECK, byte for byte as
// before; with it checked, cut, measured against PNG_MIN_RES, described,
// and its comments logged, stripped and inserted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string Junk(37, 'j');

// An RGB PNG of 4 x 2 with a tEXt comment before its data; the text
// chunks given go after IDAT.
Bytes png_with_comment(const std::string& text, const Bytes& after_idat = Bytes()) {
  return png_signature()
      .append(png_ihdr(4, 2, 8, 2))
      .append(png_text("Comment", text))
      .append(png_idat(4, 2, 8, 2))
      .append(after_idat)
      .append(png_iend());
}

class PngRunTest : public ::testing::Test {
 protected:
  PngRunTest() : here_(dir.path()) { make_directory(dir.file("up")); }
  void config(const std::string& text) { write_file(dir.file("pixvet.cfg"), text); }
  RunResult run(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-Cpixvet.cfg", "-Fup/*.*", "-Q"};
    args.insert(args.end(), more.begin(), more.end());
    return run_in_process(args);
  }
  // The comment log without the header line of the run.
  std::string comment_log() { return read_log_after_header(dir.file("CMT.LOG")); }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

// Without PNG_CHECK a PNG is as unknown as any other file: the same console,
// exit code, file bytes, log and description file as for a file of the same
// length that is no image at all.
TEST_F(PngRunTest, WithoutPngCheckAPngIsUnknownAndUntouched) {
  const Bytes png = png_with_comment("keep me").text(Junk);
  const std::string other(png.size(), 'x');
  const std::string list = "PIC.PNG      1234  01-01-96  A picture\r\n";
  const char* const configs[] = {
      "CMT_LOG_FILE cmt.log\nGIF_INFO_FMT (@WID@)\nJPEG_INFO_FMT (@WID@)\nBMP_INFO_FMT (@WID@)\n"
      "GIF_STRIP_CMT Y\nJPEG_STRIP_CMT Y\n",
      "FAIL_UNKNOWN Y\nDISPOSITION rename\nLOG_FILE pixvet.log\nLOG_MODE verbose\n",
      // Only its letter Y switches it on.
      "PNG_CHECK No\nPNG_STRIP_CMT Y\nPNG_INFO_FMT (@WID@)\nPNG_MIN_RES 9x9x9\n"
      "CMT_LOG_FILE cmt.log\n",
  };
  for (const char* text : configs) {
    SCOPED_TRACE(text);
    RunResult seen[2];
    std::string files_bbs[2], log[2], left[2];
    for (int i = 0; i < 2; ++i) {
      config(text);
      write_file(dir.file("up/pic.png"), i == 0 ? png.data : other);
      write_file(dir.file("files.bbs"), list);
      remove_path(dir.file("PIXVET.LOG"));
      remove_path(dir.file("CMT.LOG"));
      seen[i] = run({"-Dfiles.bbs"});
      files_bbs[i] = read_file(dir.file("files.bbs"));
      log[i] = read_file(dir.file("PIXVET.LOG"));
      const bool renamed = file_exists(dir.file("up/pic.BAD"));
      left[i] = read_file(dir.file(renamed ? "up/pic.BAD" : "up/pic.png"));
      remove_path(dir.file("up/pic.BAD"));
      remove_path(dir.file("up/pic.png"));
    }
    EXPECT_EQ(seen[1].code, seen[0].code);
    EXPECT_EQ(seen[1].raw, seen[0].raw);
    EXPECT_EQ(log[1], log[0]);
    EXPECT_EQ(list, files_bbs[0]);
    EXPECT_EQ(png.data, left[0]);  // no junk cut, no comment stripped
    EXPECT_NE(std::string::npos, seen[0].console.find("      PIC.PNG:  Unknown "));
  }
}

TEST_F(PngRunTest, UnderPngCheckAPngIsMeasuredCutAndJudged) {
  const Bytes png = sound_png(4, 2, 8, 2);
  struct Case {
    const char* what;
    std::string config;
    Bytes file;
    int code;
    const char* line;
    std::string left;
  };
  const Case cases[] = {
      {"passes, junk cut", "PNG_CHECK Yes\n", Bytes(png).text(Junk), 0,
       "      PIC.PNG:  PNG  4x2x16M  Passed\n         Trimmed 37 bytes of junk...\n", png.data},
      {"junk kept under TRIM_EOF No", "PNG_CHECK Y\nTRIM_EOF No\n", Bytes(png).text(Junk), 0,
       "      PIC.PNG:  PNG  4x2x16M  Passed\n", png.data + Junk},
      {"below PNG_MIN_RES, junk cut all the same", "PNG_CHECK Y\nPNG_MIN_RES 5x1x2\n",
       Bytes(png).text(Junk), 1, "      PIC.PNG:  PNG  4x2x16M  Failed  (error 2)\n", png.data},
      {"GIF_MIN_RES does not apply", "PNG_CHECK Y\nGIF_MIN_RES 640x480x256\n", Bytes(png), 0,
       "      PIC.PNG:  PNG  4x2x16M  Passed\n", png.data},
      {"a CRC fault, renamed", "PNG_CHECK Y\nDISPOSITION rename\n",
       png_signature()
           .append(png_ihdr(4, 2, 8, 2))
           .append(png_chunk("IDAT", "x", 1))
           .append(png_iend())
           .text(Junk),
       1, "      PIC.PNG:  PNG  4x2x16M  Failed  (error 51)  RENAMED!\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config(c.config);
    write_file(dir.file("up/pic.png"), c.file.data);
    RunResult result = run();
    EXPECT_EQ(c.code, result.code);
    EXPECT_NE(std::string::npos, result.console.find(c.line)) << result.console;
    if (c.left.empty()) {
      EXPECT_EQ(c.file.data, read_file(dir.file("up/pic.BAD")));  // failed: never cut
      remove_path(dir.file("up/pic.BAD"));
    } else {
      EXPECT_BYTES_EQ(c.left, read_file(dir.file("up/pic.png")));
    }
  }
}

TEST_F(PngRunTest, ABadPngMinimumEndsTheRunWith124) {
  config("PNG_CHECK Y\nPNG_MIN_RES 640x480\n");
  write_file(dir.file("up/pic.png"), sound_png().data);
  RunResult result = run();
  EXPECT_EQ(124, result.code);
  EXPECT_NE(std::string::npos, result.console.find("Invalid minimum PNG resolution definition"));
}

TEST_F(PngRunTest, PngInfoFormatUpdatesTheDescriptionWithTheVariables) {
  config("PNG_CHECK Y\nPNG_INFO_FMT (@WID@x@HGT@x@SCOL@ @FORMAT@)\nGIF_INFO_FMT gif\n");
  write_file(dir.file("up/pic.png"), sound_png(4, 2, 8, 3).data);
  write_file(dir.file("files.bbs"), "PIC.PNG      1234  01-01-96  A picture\r\n");
  RunResult result = run({"-Dfiles.bbs"});
  EXPECT_EQ(0, result.code) << result.console;
  const std::string list = read_file(dir.file("files.bbs"));
  EXPECT_NE(std::string::npos, list.find("| (4x2x256 PNG)\r\n")) << list;
  EXPECT_EQ(std::string::npos, list.find("gif")) << list;

  // Without PNG_INFO_FMT the entry stays as it was.
  config("PNG_CHECK Y\nGIF_INFO_FMT gif\n");
  write_file(dir.file("files.bbs"), "PIC.PNG      1234  01-01-96  A picture\r\n");
  run({"-Dfiles.bbs"});
  EXPECT_EQ("PIC.PNG      1234  01-01-96  A picture\r\n", read_file(dir.file("files.bbs")));
}

TEST_F(PngRunTest, CommentsOfTheThreeKindsGoToTheCommentLog) {
  config("PNG_CHECK Y\nCMT_LOG_FILE cmt.log\n");
  const Bytes after =
      png_chunk("zTXt", std::string("Comment\0\0\x78\x9C", 11))
          .append(png_text("Title", "not a comment"))
          .append(png_chunk("iTXt", std::string("Comment\0\0\0en\0Note\0utf\r\n8", 24)))
          .append(png_chunk("iTXt", std::string("Comment\0\1\0\0\0\x78\x9C", 14)));
  write_file(dir.file("up/pic.png"), png_with_comment("line one\r\nline two", after).data);
  RunResult result = run();
  EXPECT_EQ(0, result.code) << result.console;
  EXPECT_NE(std::string::npos, result.console.find("         Comment detected...\n"))
      << result.console << read_file(dir.file("CMT.LOG"));
  EXPECT_EQ(
      "***** Comment extracted from:  PIC.PNG *****\r\n"
      "line one\r\nline two\r\n"
      "(compressed comment not extracted)\r\n"
      "utf\r\n8\r\n"
      "(compressed comment not extracted)\r\n",
      comment_log());
}

TEST_F(PngRunTest, ALongCommentGoesOutWholeAndAZeroByteEndsATextEarly) {
  config("PNG_CHECK Y\nCMT_LOG_FILE cmt.log\n");
  std::string long_text;
  for (int i = 0; long_text.size() < 10000; ++i) long_text += std::to_string(i) + ",";
  const Bytes after = png_text("Comment", std::string("cut\0hidden", 10));
  write_file(dir.file("up/pic.png"), png_with_comment(long_text, after).data);
  RunResult result = run();
  EXPECT_EQ(0, result.code) << result.console;
  EXPECT_EQ("***** Comment extracted from:  PIC.PNG *****\r\n" + long_text + "\r\ncut\r\n",
            comment_log());
}

TEST_F(PngRunTest, StripRemovesEveryCommentChunkAndTheTemplateGoesAfterIhdr) {
  write_file(dir.file("png.tpl"), "@FILENAME@ is a @FORMAT@ of @WID@x@HGT@\r\n");
  const Bytes head = png_signature().append(png_ihdr(4, 2, 8, 2));
  const Bytes title = png_text("Title", "stays");
  const Bytes idat = png_idat(4, 2, 8, 2);
  const Bytes upload = Bytes(head)
                           .append(png_text("Comment", "old"))
                           .append(title)
                           .append(idat)
                           .append(png_chunk("zTXt", std::string("Comment\0\0\x78\x9C", 11)))
                           .append(png_chunk("tEXt", std::string("Comment\0second", 14)))
                           .append(png_iend());
  const Bytes new_chunk = png_text("Comment", "PIC.PNG is a PNG of 4x2\n");
  struct Case {
    const char* what;
    std::string config;
    Bytes want;
  };
  const Case cases[] = {
      {"strip only", "PNG_STRIP_CMT Y\n",
       Bytes(head).append(title).append(idat).append(png_iend())},
      {"strip and template", "PNG_STRIP_CMT Y\nPNG_CMT_TPL png.tpl\n",
       Bytes(head).append(new_chunk).append(title).append(idat).append(png_iend())},
      {"template only: the old comments stay", "PNG_CMT_TPL png.tpl\n",
       Bytes(head).append(new_chunk).text(upload.data.substr(head.size()))},
      // The GIF and JPEG settings leave a PNG alone.
      {"other formats' settings", "GIF_STRIP_CMT Y\nJPEG_STRIP_CMT Y\nGIF_CMT_TPL png.tpl\n",
       upload},
  };
  CheckerSetup setup;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config("PNG_CHECK Y\n" + c.config);
    write_file(dir.file("up/pic.png"), upload.data);
    RunResult result = run();
    EXPECT_EQ(0, result.code) << result.console;
    EXPECT_EQ(std::string::npos, result.console.find("ERROR")) << result.console;
    const std::string left = read_file(dir.file("up/pic.png"));
    EXPECT_BYTES_EQ(c.want.data, left);
    EXPECT_EQ(Passed, setup.check(Bytes(left)).result);  // and it still passes
    EXPECT_FALSE(file_exists(dir.file("up/~PIXVET.CMT")));
  }
}

TEST_F(PngRunTest, ReadOnlyMediaTurnThePngCutAndRewriteOff) {
  write_file(dir.file("png.tpl"), "new");
  config("PNG_CHECK Y\nPNG_STRIP_CMT Y\nPNG_CMT_TPL png.tpl\n");
  const Bytes upload = png_with_comment("old").text(Junk);
  make_directory(dir.file("ro"));
  write_file(dir.file("ro/a.txt"), "a");
  make_read_only(dir.file("ro/a.txt"));
  for (bool read_only_first : {false, true}) {
    SCOPED_TRACE(read_only_first);
    write_file(dir.file("up/pic.png"), upload.data);
    write_file(dir.file("list.txt"), read_only_first ? "ro/*.txt\nup/*.png\n" : "up/*.png\n");
    RunResult result = run_in_process({"-Cpixvet.cfg", "-F@list.txt", "-Q"});
    EXPECT_EQ(0, result.code) << result.console;
    const std::string want = read_only_first ? upload.data
                                             : png_signature()
                                                   .append(png_ihdr(4, 2, 8, 2))
                                                   .append(png_text("Comment", "new"))
                                                   .append(png_idat(4, 2, 8, 2))
                                                   .append(png_iend())
                                                   .data;
    EXPECT_BYTES_EQ(want, read_file(dir.file("up/pic.png")));
  }
}

TEST_F(PngRunTest, PngCommentSettingsWaitForPngCheck) {
  // Without PNG_CHECK the template is never opened, so a missing one is no
  // start-up failure; with it, it is (162).
  config("PNG_CMT_TPL missing.tpl\nPNG_STRIP_CMT Y\n");
  write_file(dir.file("up/pic.png"), png_with_comment("keep").data);
  RunResult result = run();
  EXPECT_EQ(0, result.code) << result.console;
  EXPECT_EQ(png_with_comment("keep").data, read_file(dir.file("up/pic.png")));
  config("PNG_CHECK Y\nPNG_CMT_TPL missing.tpl\n");
  EXPECT_EQ(162, run().code);
}

}  // namespace

// A rewrite copies what the walk found and measures nothing again: an
// indexed PNG keeps its palette's colour count in the JSON log when a
// comment goes in, as when none does.
TEST_F(PngRunTest, AnInsertedCommentLeavesThePaletteCountAsTheWalkFoundIt) {
  write_file(dir.file("png.tpl"), "new\r\n");
  const Bytes upload = png_signature()
                           .append(png_ihdr(4, 2, 8, 3))
                           .append(png_plte(8))
                           .append(png_idat(4, 2, 8, 3))
                           .append(png_iend());
  for (const char* more : {"", "PNG_CMT_TPL png.tpl\n"}) {
    SCOPED_TRACE(more);
    config(std::string("PNG_CHECK Y\nJSON_LOG J.JSN\n") + more);
    write_file(dir.file("up/pic.png"), upload.data);
    remove_path(dir.file("J.JSN"));
    RunResult result = run();
    EXPECT_EQ(0, result.code) << result.console;
    const std::string json = read_file(dir.file("J.JSN"));
    EXPECT_NE(std::string::npos, json.find("\"colors\":8,\"colors_text\":\"8\"")) << json;
  }
}
