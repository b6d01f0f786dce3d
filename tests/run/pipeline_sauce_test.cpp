// (tests/run/pipeline_sauce_test.cpp)
// Whole runs under SAUCE: the tail kept behind the image through the junk
// cut and every rewrite, its record in the comment log, the JSON log, the
// @-variables and the description of an unknown file; without the keyword
// every byte as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run/run_harness.h"
#include "tests/support/damage.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/image_builders.h"
#include "tests/support/json_lines.h"
#include "tests/support/sauce_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/webp_data.h"

namespace {

// The tail with its FileSize field set to size.
Bytes tail_of_size(SauceFields fields, std::uint32_t size) {
  fields.file_size = size;
  return sauce_tail(fields);
}

SauceFields commented(unsigned lines) {
  SauceFields fields;
  for (unsigned i = 0; i < lines; ++i) fields.comments.push_back("line " + std::to_string(i));
  return fields;
}

class SauceRunTest : public ::testing::Test {
 protected:
  SauceRunTest() : here_(dir.path()) { make_directory(dir.file("up")); }
  void config(const std::string& text) {
    write_file(dir.file("pixvet.cfg"), "ERROR_PAUSE 0\n" + text);
  }
  // The upload area holds just the files given; a run over it.
  RunResult run_on(const std::vector<std::pair<std::string, std::string>>& files,
                   std::vector<std::string> more = {}) {
    std::filesystem::remove_all(dir.file("up"));
    make_directory(dir.file("up"));
    for (const auto& file : files) write_file(dir.file("up/" + file.first), file.second);
    std::remove(dir.file("CMT.LOG").c_str());
    std::remove(dir.file("RUN.JSON").c_str());
    std::vector<std::string> args = {"-Cpixvet.cfg", "-Fup/*.*", "-Q"};
    args.insert(args.end(), more.begin(), more.end());
    return run_in_process(args);
  }
  std::string left(const std::string& name) { return read_file(dir.file("up/" + name)); }
  // The comment log without the header line of the run.
  std::string comment_log() { return read_log_after_header(dir.file("CMT.LOG")); }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

// The junk before the tail goes and the tail moves up behind the image,
// its FileSize following where it held the length before the cut; 255
// comment lines make a tail that spans several buffers. Under -R the new
// file keeps the stamp.
TEST_F(SauceRunTest, JunkBeforeTheTailIsCutAndTheTailMovedUp) {
  config("SAUCE Y\n");
  const Bytes gif = sound_gif(4, 2);
  const std::uint32_t image = std::uint32_t(gif.size());
  struct Case {
    const char* what;
    std::size_t junk;
    SauceFields fields;
    std::uint32_t size_before;  // FileSize as uploaded
    std::uint32_t size_after;
  };
  const Case cases[] = {
      {"junk longer than the tail", 300, SauceFields{}, image + 300, image},
      {"junk shorter than the tail", 5, commented(2), image + 5, image},
      {"a tail of many buffers", 10, commented(255), image + 10, image},
      {"FileSize that meant something else", 5, SauceFields{}, 1234, 1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes upload = Bytes(gif).fill(c.junk, 'j').append(tail_of_size(c.fields, c.size_before));
    RunResult result = run_on({{"art.gif", upload.data}});
    EXPECT_EQ(0, result.code) << result.console;
    EXPECT_BYTES_EQ(Bytes(gif).append(tail_of_size(c.fields, c.size_after)).data, left("art.gif"));
    EXPECT_NE(std::string::npos,
              result.console.find("      ART.GIF:  GIF89a  4x2x4  Passed\n"
                                  "         SAUCE record detected...\n"
                                  "         Trimmed " +
                                  std::to_string(c.junk) + " bytes of junk...\n"))
        << result.console;
    EXPECT_EQ(std::string::npos, result.console.find("Original size")) << result.console;
  }
}

// A cut that cannot be put in place leaves the upload as it came, and
// says so; under -R a cut one keeps its stamp.
TEST_F(SauceRunTest, AFailedCutLeavesTheUploadAndACutOneKeepsItsStamp) {
  config("SAUCE Y\n");
  const Bytes upload = sound_gif().text("junk").append(sauce_tail(SauceFields{}));
  {
    FaultPlan faults;
    faults.fail_call_of(FileOperation::Replace, 1);
    RunResult result = run_on({{"art.gif", upload.data}});
    ASSERT_TRUE(faults.fired());
    EXPECT_EQ(0, result.code) << result.console;
    EXPECT_NE(std::string::npos,
              result.console.find("Can't write new graphic file 'art.gif' (trim)"))
        << result.console;
    EXPECT_EQ(std::string::npos, result.console.find("Trimmed")) << result.console;
    EXPECT_BYTES_EQ(upload.data, left("art.gif"));
  }
  std::filesystem::remove_all(dir.file("up"));
  make_directory(dir.file("up"));
  write_file(dir.file("up/art.gif"), upload.data);
  const std::filesystem::file_time_type old_time =
      std::filesystem::last_write_time(dir.file("up/art.gif"));
  std::filesystem::last_write_time(dir.file("up/art.gif"), old_time - std::chrono::hours(48));
  const auto stamped = std::filesystem::last_write_time(dir.file("up/art.gif"));
  RunResult result = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q", "-R"});
  EXPECT_EQ(0, result.code) << result.console;
  EXPECT_BYTES_EQ(sound_gif().append(sauce_tail(SauceFields{})).data, left("art.gif"));
  // The packed stamp keeps two seconds.
  const auto kept = std::filesystem::last_write_time(dir.file("up/art.gif"));
  EXPECT_LE(std::chrono::abs(kept - stamped), std::chrono::seconds(2));
}

// Every rewrite copies the tail behind the image byte for byte: the run on
// the image with a tail leaves what the run on the image alone leaves,
// and the tail after it.
TEST_F(SauceRunTest, EveryRewriteKeepsTheTail) {
  write_file(dir.file("gif.tpl"), "new\r\n");
  write_file(dir.file("jpeg.tpl"), "new\r\n");
  write_file(dir.file("png.tpl"), "new\r\n");
  const Bytes tail = sauce_tail(commented(3));
  const Bytes gif = sound_gif(4, 2);
  Bytes commented_gif = gif_screen("89a", 4, 2, GlobalTableOf4)
                            .append(gif_color_table(4))
                            .append(gif_extension(0xFE, "old"))
                            .append(gif_image(0, 0, 4, 2))
                            .u8(0x3B);
  Bytes jpeg = sound_jpeg();
  Bytes jpeg_with_comment_and_exif =
      jpeg_soi().append(jpeg_exif()).append(Bytes(jpeg.data.substr(2)));
  jpeg_with_comment_and_exif.data.insert(2, jpeg_comment("old").data);
  // An application segment that only the strip of them all takes out.
  Bytes jpeg_with_app12 = jpeg_with_comment_and_exif;
  jpeg_with_app12.data.insert(2, jpeg_segment(0xEC, std::string("Ducky\0\1", 7)).data);
  const Bytes png = png_signature()
                        .append(png_ihdr(4, 2, 8, 2))
                        .append(png_text("Comment", "old"))
                        .append(png_idat(4, 2, 8, 2))
                        .append(png_iend());
  Bytes png_with_exif = png;
  png_with_exif.data.insert(png_chunk_at(png, "IDAT"), png_exif().data);
  Bytes gif_with_xmp = Bytes(gif);
  gif_with_xmp.data.insert(gif.size() - 1, gif_xmp(xmp_packet()).data);  // before the trailer
  WebpParts webp_with_metadata;
  webp_with_metadata.exif = true;
  webp_with_metadata.xmp = true;
  struct Case {
    const char* what;
    std::string config;
    std::string name;
    Bytes image;
  };
  const Case cases[] = {
      {"GIF comment inserted", "GIF_CMT_TPL gif.tpl\n", "a.gif", gif},
      {"GIF comment stripped", "GIF_STRIP_CMT Y\n", "a.gif", commented_gif},
      {"JPEG comment replaced, metadata out",
       "JPEG_STRIP_CMT Y\nJPEG_CMT_TPL jpeg.tpl\n"
       "JPEG_STRIP_META Y\nJPEG_HEADER ANY\n",
       "a.jpg", jpeg_with_comment_and_exif},
      {"JPEG metadata out alone", "JPEG_STRIP_META Y\nJPEG_HEADER ANY\n", "a.jpg",
       jpeg_with_comment_and_exif},
      {"JPEG application segments out", "JPEG_STRIP_META ALL\nJPEG_HEADER ANY\n", "a.jpg",
       jpeg_with_app12},
      {"PNG comment replaced", "PNG_CHECK Y\nPNG_STRIP_CMT Y\nPNG_CMT_TPL png.tpl\n", "a.png", png},
      {"PNG metadata out", "PNG_CHECK Y\nPNG_STRIP_META Y\n", "a.png", png_with_exif},
      {"GIF metadata out", "GIF_STRIP_META Y\n", "a.gif", gif_with_xmp},
      {"WebP metadata out", "WEBP_CHECK Y\nWEBP_STRIP_META Y\n", "a.web",  // 8.3, for pixvet
       extended_webp(webp_with_metadata)},
      {"BMP left as it is", "", "a.bmp", bmp_file(BmpFields{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config("SAUCE Y\n" + c.config);
    RunResult alone = run_on({{c.name, c.image.data}});
    ASSERT_EQ(0, alone.code) << alone.console;
    const std::string without = left(c.name);
    // Each rewrites the image; the BMP has nothing to rewrite.
    EXPECT_EQ(c.config.empty(), without == c.image.data) << alone.console;
    RunResult with = run_on({{c.name, Bytes(c.image).append(tail).data}});
    ASSERT_EQ(0, with.code) << with.console;
    const std::string kept = left(c.name);
    EXPECT_BYTES_EQ(without + tail.data, kept);
  }
}

TEST_F(SauceRunTest, TheRecordGoesToTheCommentLogAndTheJsonLog) {
  SKIP_WITHOUT_JSON_READER();
  config("SAUCE Y\nCMT_LOG_FILE cmt.log\nJSON_LOG run.json\nFAIL_UNKNOWN Y\n");
  SauceFields bitmap;
  bitmap.tinfo[0] = 640;
  bitmap.tinfo[1] = 480;
  bitmap.tinfo[2] = 8;
  bitmap.comments = {"for the party"};
  const Bytes gif = gif_screen("89a", 4, 2, GlobalTableOf4)
                        .append(gif_color_table(4))
                        .append(gif_extension(0xFE, "hello"))
                        .append(gif_image(0, 0, 4, 2))
                        .u8(0x3B);
  SauceFields ansi;
  ansi.title = "Logo";
  ansi.data_type = 1;
  ansi.file_type = 1;
  ansi.tinfo[0] = 80;
  ansi.tinfo[1] = 25;
  ansi.font = "IBM VGA";
  const std::string screen = "\x1b[1;33mLOGO\x1b[0m\r\n";
  RunResult result = run_on({{"art.gif", Bytes(gif).append(sauce_tail(bitmap)).data},
                             {"logo.ans", Bytes(screen).append(sauce_tail(ansi)).data}});
  // The unknown file fails under FAIL_UNKNOWN as any other would.
  EXPECT_EQ(1, result.code) << result.console;
  EXPECT_NE(std::string::npos,
            result.console.find("         SAUCE record detected...\n"
                                "         SAUCE size differs from the image...\n"))
      << result.console;
  const std::string art =
      "***** Comment extracted from:  ART.GIF *****\r\n"
      "hello\r\n"
      "SAUCE title:   Harbor Lights\r\n"
      "SAUCE author:  Ann Artist\r\n"
      "SAUCE group:   Night Crew\r\n"
      "SAUCE date:    19961231\r\n"
      "SAUCE type:    Bitmap/GIF\r\n"
      "SAUCE image:   640x480, 8 bits\r\n"
      "SAUCE comment: for the party\r\n";
  const std::string logo =
      "***** Comment extracted from:  LOGO.ANS *****\r\n"
      "SAUCE title:   Logo\r\n"
      "SAUCE author:  Ann Artist\r\n"
      "SAUCE group:   Night Crew\r\n"
      "SAUCE date:    19961231\r\n"
      "SAUCE type:    Character/ANSi\r\n"
      "SAUCE info:    80 25 0 0, flags 0, font 'IBM VGA'\r\n";
  const std::string log = comment_log();
  EXPECT_TRUE(log == art + logo || log == logo + art) << log;

  JsonLines lines = read_json_lines(dir.file("RUN.JSON"));
  ASSERT_TRUE(lines.parsed) << lines.error;
  ASSERT_EQ(3u, lines.objects.size());
  for (const JsonObject& o : lines.objects) {
    if (o.at("type") != hex_of("file")) continue;
    const bool is_gif = o.at("name") == hex_of("art.gif");
    SCOPED_TRACE(is_gif ? "art.gif" : "logo.ans");
    EXPECT_EQ(hex_of(is_gif ? "Harbor Lights" : "Logo"), o.at("sauce.title"));
    EXPECT_EQ(hex_of("Ann Artist"), o.at("sauce.author"));
    EXPECT_EQ(hex_of("Night Crew"), o.at("sauce.group"));
    EXPECT_EQ(hex_of("19961231"), o.at("sauce.date"));
    EXPECT_EQ(is_gif ? "2" : "1", o.at("sauce.data_type"));
    EXPECT_EQ(is_gif ? "0" : "1", o.at("sauce.file_type"));
    EXPECT_EQ(hex_of(is_gif ? "Bitmap/GIF" : "Character/ANSi"), o.at("sauce.type_text"));
    EXPECT_EQ(is_gif ? "640|480|8|0" : "80|25|0|0", o.at("sauce.tinfo"));
    EXPECT_EQ(hex_of(is_gif ? "" : "IBM VGA"), o.at("sauce.font"));
    EXPECT_EQ(is_gif ? hex_of("for the party") : "", o.at("sauce.comments"));
    EXPECT_EQ(is_gif ? 1u : 0u, o.count("sauce.width"));
    if (is_gif) {
      EXPECT_EQ("480", o.at("sauce.height"));
    }
    EXPECT_EQ(hex_of(is_gif ? "GIF89a" : "Unknown"), o.at("format"));
  }
}

// The four variables in an information format, and SAUCE_INFO_FMT for an
// unknown file with a record; an unknown file without one, or a graphic,
// is described as before.
TEST_F(SauceRunTest, TheVariablesAndSauceInfoFmtDescribeTheFiles) {
  config(
      "SAUCE Y\nGIF_INFO_FMT [@SAUCE_TITLE@|@SAUCE_AUTHOR@|@SAUCE_GROUP@|@SAUCE_DATE@]\n"
      "SAUCE_INFO_FMT @SAUCE_TITLE@ by @SAUCE_AUTHOR@/@SAUCE_GROUP@\nGIF_CMT_TPL gif.tpl\n");
  write_file(dir.file("gif.tpl"), "@SAUCE_TITLE@ by @SAUCE_AUTHOR@\r\n");
  write_file(dir.file("files.bbs"),
             "ART.GIF   An artwork\r\nPLAIN.GIF   No record\r\nLOGO.ANS   A screen\r\n"
             "NOTE.TXT   Just text\r\n");
  SauceFields ansi;
  ansi.title = "Logo";
  ansi.data_type = 1;
  RunResult result = run_on({{"art.gif", sound_gif().append(sauce_tail(SauceFields{})).data},
                             {"plain.gif", sound_gif().data},
                             {"logo.ans", Bytes("\x1b[0m").append(sauce_tail(ansi)).data},
                             {"note.txt", "no record here\r\n"}},
                            {"-Dfiles.bbs"});
  EXPECT_EQ(0, result.code) << result.console;
  const std::string list = read_file(dir.file("files.bbs"));
  for (const char* info : {" [Harbor Lights|Ann Artist|Night Crew|19961231]\r\n", " [|||]\r\n",
                           " Logo by Ann Artist/Night Crew\r\n"}) {
    EXPECT_NE(std::string::npos, list.find(info)) << list;
  }
  EXPECT_NE(std::string::npos, list.find("NOTE.TXT   Just text\r\n")) << list;
  // The unknown file stays unknown, and is left as it was.
  EXPECT_NE(std::string::npos, result.console.find("      LOGO.ANS:  Unknown  Passed\n"))
      << result.console;
  EXPECT_EQ(std::string::npos, result.console.find("LOGO.ANS:  Unknown  Passed\n         SAUCE"));
  // In a template: the new comment names the work, and the tail follows it.
  const std::string art = left("art.gif");
  EXPECT_NE(std::string::npos, art.find("Harbor Lights by Ann Artist")) << art;
  EXPECT_EQ(sauce_tail(SauceFields{}).data, art.substr(art.size() - 129));
  EXPECT_EQ("\x1b[0m" + sauce_tail(ansi).data, left("logo.ans"));
}

// Without the keyword, or with it set to anything but Y, every byte the run
// prints, logs and leaves is as before: the tail is junk, and the SAUCE
// names in a template or format are text.
TEST_F(SauceRunTest, WithoutTheKeywordEveryByteIsAsBefore) {
  SKIP_WITHOUT_JSON_READER();
  write_file(dir.file("gif.tpl"), "@SAUCE_TITLE@ @FILENAME@\r\n");
  const std::string base =
      "CMT_LOG_FILE cmt.log\nJSON_LOG run.json\nGIF_CMT_TPL gif.tpl\n"
      "GIF_INFO_FMT (@WID@ @SAUCE_AUTHOR@)\nSAUCE_INFO_FMT @SAUCE_TITLE@\nBMP_INFO_FMT bmp\n";
  const std::vector<std::pair<std::string, std::string>> uploads = {
      {"art.gif", sound_gif().text("junk").append(sauce_tail(commented(2))).data},
      {"pic.bmp", bmp_file(BmpFields{}).append(sauce_tail(SauceFields{})).data},
      {"logo.ans", Bytes("\x1b[0m").append(sauce_tail(SauceFields{})).data},
  };
  const std::string list = "ART.GIF  x\r\nPIC.BMP  y\r\nLOGO.ANS  z\r\n";
  struct Left {
    RunResult result;
    std::string gif, bmp, ans, list, comments, json;
  };
  auto run_with = [&](const std::string& more) {
    config(base + more);
    write_file(dir.file("files.bbs"), list);
    Left l;
    l.result = run_on(uploads, {"-Dfiles.bbs"});
    l.gif = left("art.gif");
    l.bmp = file_exists(dir.file("up/pic.BAD")) ? left("pic.BAD") : left("pic.bmp");
    l.ans = left("logo.ans");
    l.list = read_file(dir.file("files.bbs"));
    l.comments = comment_log();
    l.json = read_file(dir.file("RUN.JSON"));
    return l;
  };
  const Left without = run_with("");
  for (const char* off : {"SAUCE No\n", "SAUCE\n"}) {
    SCOPED_TRACE(off);
    const Left no = run_with(off);
    EXPECT_EQ(without.result.code, no.result.code);
    EXPECT_EQ(without.result.raw, no.result.raw);
    EXPECT_BYTES_EQ(without.gif, no.gif);
    EXPECT_BYTES_EQ(without.bmp, no.bmp);
    EXPECT_EQ(without.ans, no.ans);
    EXPECT_EQ(without.list, no.list);
    EXPECT_EQ(without.comments, no.comments);
    // The JSON lines differ only in the run's times.
    EXPECT_EQ(without.json.substr(0, without.json.find("\"type\":\"run\"")),
              no.json.substr(0, no.json.find("\"type\":\"run\"")));
  }
  // As before: the tail cut as junk, the names left as text.
  EXPECT_EQ(std::string::npos, without.gif.find("SAUCE00"));
  EXPECT_NE(std::string::npos, without.gif.find("@SAUCE_TITLE@ ART.GIF"));
  EXPECT_NE(std::string::npos, without.list.find("(4 @SAUCE_AUTHOR@)")) << without.list;
  EXPECT_NE(std::string::npos, without.result.console.find("Failed  (error 3)"));
  // And under the keyword the difference shows.
  const Left on = run_with("SAUCE Y\n");
  EXPECT_NE(std::string::npos, on.gif.find("SAUCE00"));
  EXPECT_NE(std::string::npos, on.list.find("(4 Ann Artist)")) << on.list;
}

}  // namespace
