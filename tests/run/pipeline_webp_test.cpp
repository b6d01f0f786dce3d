// (tests/run/pipeline_webp_test.cpp)
// Whole runs on WebP uploads: unknown without WEBP_CHECK, byte for byte as
// before; with it checked, cut, measured against WEBP_MIN_RES, described,
// its EXIF and XMP taken out under WEBP_STRIP_META, its image data decoded
// under DECODE_CHECK; the comment keywords leave it alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "formats/webp.h"
#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/sauce_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webp_data.h"

namespace {

const std::string Junk(37, 'j');

// A lossless 6 x 2 still image with EXIF and XMP.
Bytes webp_with_metadata() {
  WebpParts parts;
  parts.exif = parts.xmp = true;
  return extended_webp(parts, 6, 2);
}

// The same without them.
Bytes webp_without_metadata() { return extended_webp(WebpParts{}, 6, 2); }

class WebpRunTest : public ::testing::Test {
 protected:
  WebpRunTest() : here_(dir.path()) { make_directory(dir.file("up")); }
  void config(const std::string& text) { write_file(dir.file("pixvet.cfg"), text); }
  RunResult run(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-Cpixvet.cfg", "-Fup/*.*", "-Q"};
    args.insert(args.end(), more.begin(), more.end());
    return run_in_process(args);
  }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

// Without WEBP_CHECK a WebP is as unknown as any other file: the same
// console, exit code, file bytes, log and description file as for a file
// of the same length that is no image at all.
TEST_F(WebpRunTest, WithoutWebpCheckAWebpIsUnknownAndUntouched) {
  const Bytes webp = webp_with_metadata().text(Junk);
  const std::string other(webp.size(), 'x');
  const std::string list = "PIC.WEB      1234  01-01-96  A picture\r\n";
  const char* const configs[] = {
      "GIF_INFO_FMT (@WID@)\nJPEG_INFO_FMT (@WID@)\nPNG_CHECK Y\nPNG_INFO_FMT (@WID@)\n"
      "JPEG_STRIP_META Y\nDECODE_CHECK Y\n",
      "FAIL_UNKNOWN Y\nDISPOSITION rename\nLOG_FILE pixvet.log\nLOG_MODE verbose\n",
      // Only its letter Y switches it on; its settings wait for it.
      "WEBP_CHECK No\nWEBP_STRIP_META Y\nWEBP_INFO_FMT (@WID@)\nWEBP_MIN_RES 9x9x9\n"
      "DECODE_CHECK Y\nJSON_LOG J.JSN\n",
  };
  for (const char* text : configs) {
    SCOPED_TRACE(text);
    RunResult seen[2];
    std::string files_bbs[2], log[2], left[2], json[2];
    for (int i = 0; i < 2; ++i) {
      config(text);
      write_file(dir.file("up/pic.web"), i == 0 ? webp.data : other);
      write_file(dir.file("files.bbs"), list);
      unlink(dir.file("PIXVET.LOG").c_str());
      unlink(dir.file("J.JSN").c_str());
      seen[i] = run({"-Dfiles.bbs"});
      files_bbs[i] = read_file(dir.file("files.bbs"));
      log[i] = read_file(dir.file("PIXVET.LOG"));
      json[i] = read_file(dir.file("J.JSN"));
      const bool renamed = file_exists(dir.file("up/pic.BAD"));
      left[i] = read_file(dir.file(renamed ? "up/pic.BAD" : "up/pic.web"));
      unlink(dir.file("up/pic.BAD").c_str());
      unlink(dir.file("up/pic.web").c_str());
    }
    EXPECT_EQ(seen[1].code, seen[0].code);
    EXPECT_EQ(seen[1].raw, seen[0].raw);
    EXPECT_EQ(log[1], log[0]);
    EXPECT_EQ(list, files_bbs[0]);
    EXPECT_EQ(webp.data, left[0]);  // no junk cut, no metadata taken out
    EXPECT_NE(std::string::npos, seen[0].console.find("      PIC.WEB:  Unknown "));
    EXPECT_EQ(std::string::npos, json[0].find("WebP")) << json[0];
  }
}

TEST_F(WebpRunTest, UnderWebpCheckAWebpIsMeasuredCutAndJudged) {
  const Bytes lossless = sound_webp(4, 2);
  const Bytes still = webp_without_metadata();
  struct Case {
    const char* what;
    std::string config;
    Bytes file;
    int code;
    const char* line;
    std::string left;  // "": renamed, as it was
  };
  const Case cases[] = {
      {"passes, junk cut", "WEBP_CHECK Yes\n", Bytes(lossless).text(Junk), 0,
       "      PIC.WEB:  WebP (lossless)  4x2x16M  Passed\n         Trimmed 37 bytes of junk...\n",
       lossless.data},
      {"junk kept under TRIM_EOF No", "WEBP_CHECK Y\nTRIM_EOF No\n", Bytes(still).text(Junk), 0,
       "      PIC.WEB:  WebP (extended)  6x2x16M  Passed\n", still.data + Junk},
      {"an animation", "WEBP_CHECK Y\n", animated_webp(3), 0,
       "      PIC.WEB:  WebP (extended)  6x2x16M  Passed\n", animated_webp(3).data},
      {"below WEBP_MIN_RES, junk cut all the same", "WEBP_CHECK Y\nWEBP_MIN_RES 5x1x2\n",
       Bytes(lossless).text(Junk), 1,
       "      PIC.WEB:  WebP (lossless)  4x2x16M  Failed  (error 2)\n", lossless.data},
      {"PNG_MIN_RES does not apply", "WEBP_CHECK Y\nPNG_CHECK Y\nPNG_MIN_RES 640x480x256\n",
       Bytes(lossless), 0, "      PIC.WEB:  WebP (lossless)  4x2x16M  Passed\n", lossless.data},
      {"a frame outside the canvas, renamed", "WEBP_CHECK Y\nDISPOSITION rename\n",
       webp_file(webp_vp8x(WebpAnimationFlag, 4, 2)
                     .append(webp_anim())
                     .append(webp_anmf(2, 0, 4, 2, webp_vp8l(4, 2))))
           .text(Junk),
       1, "      PIC.WEB:  WebP (extended)  4x2x16M  Failed  (error 62)  RENAMED!\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config(c.config);
    write_file(dir.file("up/pic.web"), c.file.data);
    RunResult result = run();
    EXPECT_EQ(c.code, result.code);
    EXPECT_NE(std::string::npos, result.console.find(c.line)) << result.console;
    if (c.left.empty()) {
      EXPECT_EQ(c.file.data, read_file(dir.file("up/pic.BAD")));  // failed: never cut
      unlink(dir.file("up/pic.BAD").c_str());
    } else {
      EXPECT_BYTES_EQ(c.left, read_file(dir.file("up/pic.web")));
    }
  }
}

TEST_F(WebpRunTest, ABadWebpMinimumEndsTheRunWith125) {
  config("WEBP_CHECK Y\nWEBP_MIN_RES 640x480\n");
  write_file(dir.file("up/pic.web"), sound_webp().data);
  RunResult result = run();
  EXPECT_EQ(125, result.code);
  EXPECT_NE(std::string::npos, result.console.find("Invalid minimum WebP resolution definition"));
}

TEST_F(WebpRunTest, WebpInfoFormatUpdatesTheDescriptionWithTheVariables) {
  config("WEBP_CHECK Y\nWEBP_INFO_FMT (@WID@x@HGT@x@SCOL@ @FORMAT@)\nGIF_INFO_FMT gif\n");
  write_file(dir.file("up/pic.web"), animated_webp(2).data);
  write_file(dir.file("files.bbs"), "PIC.WEB      1234  01-01-96  A picture\r\n");
  RunResult result = run({"-Dfiles.bbs"});
  EXPECT_EQ(0, result.code) << result.console;
  const std::string list = read_file(dir.file("files.bbs"));
  EXPECT_NE(std::string::npos, list.find("| (4x2x16M WebP)\r\n")) << list;
  EXPECT_EQ(std::string::npos, list.find("gif")) << list;

  // Without WEBP_INFO_FMT the entry stays as it was.
  config("WEBP_CHECK Y\nGIF_INFO_FMT gif\n");
  write_file(dir.file("files.bbs"), "PIC.WEB      1234  01-01-96  A picture\r\n");
  run({"-Dfiles.bbs"});
  EXPECT_EQ("PIC.WEB      1234  01-01-96  A picture\r\n", read_file(dir.file("files.bbs")));
}

TEST_F(WebpRunTest, StripMetaTakesOutExifAndXmpAndSaysSo) {
  struct Case {
    const char* what;
    std::string config;
    Bytes file;
    Bytes want;
    bool removed;
  };
  const Case cases[] = {
      {"taken out", "WEBP_STRIP_META Y\n", webp_with_metadata(), webp_without_metadata(), true},
      {"taken out, junk cut first", "WEBP_STRIP_META Y\n", webp_with_metadata().text(Junk),
       webp_without_metadata(), true},
      {"taken out, junk kept", "WEBP_STRIP_META Y\nTRIM_EOF N\n", webp_with_metadata().text(Junk),
       webp_without_metadata().text(Junk), true},
      {"an animation's", "WEBP_STRIP_META Y\n", animated_webp(2, true), animated_webp(2, false),
       true},
      {"nothing to take out: the file untouched", "WEBP_STRIP_META Y\n", webp_without_metadata(),
       webp_without_metadata(), false},
      {"off by default", "", webp_with_metadata(), webp_with_metadata(), false},
      {"WEBP_STRIP_META No", "WEBP_STRIP_META No\n", webp_with_metadata(), webp_with_metadata(),
       false},
      {"JPEG_STRIP_META does not apply", "JPEG_STRIP_META Y\n", webp_with_metadata(),
       webp_with_metadata(), false},
  };
  CheckerSetup setup;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config("WEBP_CHECK Y\nJSON_LOG J.JSN\n" + c.config);
    write_file(dir.file("up/pic.web"), c.file.data);
    std::remove(dir.file("J.JSN").c_str());
    RunResult result = run();
    EXPECT_EQ(0, result.code) << result.console;
    EXPECT_EQ(std::string::npos, result.console.find("ERROR")) << result.console;
    const std::string left = read_file(dir.file("up/pic.web"));
    EXPECT_BYTES_EQ(c.want.data, left);
    EXPECT_EQ(Passed, setup.check(Bytes(left)).result);  // and it still passes
    EXPECT_EQ(c.removed, result.console.find("         Metadata removed...\n") != std::string::npos)
        << result.console;
    const std::string json = read_file(dir.file("J.JSN"));
    EXPECT_NE(std::string::npos,
              json.find(c.removed ? "\"metadata_removed\":true" : "\"metadata_removed\":false"))
        << json;
    EXPECT_FALSE(file_exists(dir.file("up/~PIXVET.CMT")));
  }
}

// A SAUCE tail behind the RIFF size is no junk under SAUCE: only the bytes
// before it are cut, and the metadata strip keeps it byte for byte.
TEST_F(WebpRunTest, ASauceTailStaysBehindTheImageThroughTheCutAndTheStrip) {
  const Bytes tail = sauce_tail(SauceFields{});
  config("WEBP_CHECK Y\nSAUCE Y\nWEBP_STRIP_META Y\n");
  write_file(dir.file("up/pic.web"), webp_with_metadata().text(Junk).append(tail).data);
  RunResult result = run();
  EXPECT_EQ(0, result.code) << result.console;
  EXPECT_NE(std::string::npos, result.console.find("         Metadata removed...\n"))
      << result.console;
  EXPECT_BYTES_EQ(webp_without_metadata().append(tail).data, read_file(dir.file("up/pic.web")));
}

// WebP has no comment chunk: every comment keyword, templates included,
// leaves its bytes alone and logs nothing.
TEST_F(WebpRunTest, TheCommentKeywordsDoNotApply) {
  write_file(dir.file("any.tpl"), "@FILENAME@\r\n");
  config(
      "WEBP_CHECK Y\nCMT_LOG_FILE cmt.log\nGIF_STRIP_CMT Y\nJPEG_STRIP_CMT Y\nPNG_CHECK Y\n"
      "PNG_STRIP_CMT Y\nGIF_CMT_TPL any.tpl\nJPEG_CMT_TPL any.tpl\nPNG_CMT_TPL any.tpl\n");
  const Bytes upload = webp_with_metadata();
  write_file(dir.file("up/pic.web"), upload.data);
  RunResult result = run();
  EXPECT_EQ(0, result.code) << result.console;
  EXPECT_BYTES_EQ(upload.data, read_file(dir.file("up/pic.web")));
  EXPECT_EQ(std::string::npos, result.console.find("Comment")) << result.console;
  EXPECT_EQ(std::string::npos, read_file(dir.file("CMT.LOG")).find("PIC.WEB"));
}

TEST_F(WebpRunTest, ReadOnlyMediaTurnTheWebpCutAndStripOff) {
  config("WEBP_CHECK Y\nWEBP_STRIP_META Y\n");
  const Bytes upload = webp_with_metadata().text(Junk);
  make_directory(dir.file("ro"));
  write_file(dir.file("ro/a.txt"), "a");
  chmod(dir.file("ro/a.txt").c_str(), 0444);
  for (bool read_only_first : {false, true}) {
    SCOPED_TRACE(read_only_first);
    write_file(dir.file("up/pic.web"), upload.data);
    write_file(dir.file("list.txt"), read_only_first ? "ro/*.txt\nup/*.web\n" : "up/*.web\n");
    RunResult result = run_in_process({"-Cpixvet.cfg", "-F@list.txt", "-Q"});
    EXPECT_EQ(0, result.code) << result.console;
    const std::string want = read_only_first ? upload.data : webp_without_metadata().data;
    EXPECT_BYTES_EQ(want, read_file(dir.file("up/pic.web")));
  }
}

TEST_F(WebpRunTest, DecodeCheckFailsDamagedImageDataWith56) {
  const Bytes damaged = webp_file(webp_chunk("VP8L", vp8l_payload(4, 2).substr(0, 6)));
  for (bool decode : {false, true}) {
    SCOPED_TRACE(decode);
    config(std::string("WEBP_CHECK Y\nDISPOSITION rename\n") + (decode ? "DECODE_CHECK Y\n" : ""));
    write_file(dir.file("up/pic.web"), damaged.data);
    RunResult result = run();
    if (decode && webp_data_decoded()) {
      EXPECT_EQ(1, result.code);
      EXPECT_NE(std::string::npos, result.console.find("Failed  (error 56)  RENAMED!"))
          << result.console;
      EXPECT_EQ(damaged.data, read_file(dir.file("up/pic.BAD")));
      unlink(dir.file("up/pic.BAD").c_str());
    } else {
      EXPECT_EQ(0, result.code) << result.console;
      EXPECT_EQ(damaged.data, read_file(dir.file("up/pic.web")));
    }
  }
}

// A build without a WebP decoder (pixvet2.exe) names WebP in the one
// WARNING at the start of a DECODE_CHECK run, but only where WEBP_CHECK
// lets WebP files in.
TEST_F(WebpRunTest, ABuildThatCannotDecodeWebpSaysSo) {
  write_file(dir.file("up/pic.web"), sound_webp().data);
  for (bool webp : {false, true}) {
    SCOPED_TRACE(webp);
    config(std::string("DECODE_CHECK Y\n") + (webp ? "WEBP_CHECK Y\n" : ""));
    const std::string console = run().console;
    const bool named = console.find("does not decode") != std::string::npos &&
                       console.find("WebP image data") != std::string::npos;
    EXPECT_EQ(webp && !webp_data_decoded(), named) << console;
  }
}

}  // namespace
