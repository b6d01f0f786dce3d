// (tests/report/json_report_test.cpp)
// The JSON lines, read back by a real JSON parser.
#include "report/json_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/json_lines.h"
#include "tests/support/result_codes.h"
#include "tests/support/temp_dir.h"

namespace {

FileRecord jpeg_record() {
  FileRecord record;
  std::memset(&record, 0, sizeof record);
  std::snprintf(record.name, sizeof record.name, "HARBOR.JPG");
  record.format = ImageFormat::JPEG;
  record.variant = 0x0102;
  record.width = 640;
  record.height = 480;
  record.colors = 16777216;
  std::snprintf(record.colors_text, sizeof record.colors_text, "16M");
  record.original_size = 1000;
  record.new_size = 990;
  record.junk_bytes = 10;
  return record;
}

class JsonReport : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_JSON_READER(); }
  // Writes what write does to a fresh file and reads it back.
  template <typename Write>
  JsonLines written(Write write) {
    const std::string path = dir.file("report.jsn");
    std::remove(path.c_str());
    Stream* json = open_shared(path.c_str(), "at", DenyWrite);
    EXPECT_NE(nullptr, json);
    if (json == nullptr) return JsonLines{};
    write(json);
    stream_close(json);
    JsonLines lines = read_json_lines(path);
    EXPECT_TRUE(lines.parsed) << lines.error;
    return lines;
  }

  TempDir dir;
};

}  // namespace

TEST_F(JsonReport, EveryResultCodeCodeParsesWithItsNumberAndText) {
  JsonLines lines = written([](Stream* json) {
    for (ResultCode code : EveryResultCode) {
      FileRecord record = jpeg_record();
      record.result = code;
      write_json_file(json, &record, JsonFileFacts{"harbor.jpg", "UP/harbor.jpg", false, "r1"});
    }
  });
  ASSERT_EQ(std::size(EveryResultCode), lines.objects.size());
  for (std::size_t i = 0; i < lines.objects.size(); ++i) {
    SCOPED_TRACE(int(EveryResultCode[i]));
    const JsonObject& o = lines.objects[i];
    // The number the console shows after "error".
    EXPECT_EQ(std::to_string(-int(EveryResultCode[i])), o.at("result"));
    EXPECT_EQ(hex_of(result_text(EveryResultCode[i])), o.at("result_text"));
    EXPECT_NE(hex_of("unknown result"), o.at("result_text"));
    EXPECT_EQ(hex_of("harbor.jpg"), o.at("name"));
    EXPECT_EQ(hex_of("UP/harbor.jpg"), o.at("path"));
    EXPECT_EQ(hex_of("JPEG"), o.at("format"));
    EXPECT_EQ(hex_of("1.2"), o.at("variant"));
    EXPECT_EQ("640", o.at("width"));
    EXPECT_EQ("480", o.at("height"));
    EXPECT_EQ("16777216", o.at("colors"));
    EXPECT_EQ(hex_of("16M"), o.at("colors_text"));
    EXPECT_EQ("10", o.at("junk_bytes"));
    EXPECT_EQ("1000", o.at("original_size"));
    EXPECT_EQ("990", o.at("new_size"));
  }
}

TEST_F(JsonReport, TheFileObjectHasItsKeysInTheDocumentedOrder) {
  JsonLines lines = written([](Stream* json) {
    FileRecord record = jpeg_record();
    write_json_file(json, &record, JsonFileFacts{"harbor.jpg", "harbor.jpg", false, "r1"});
  });
  ASSERT_EQ(1u, lines.keys.size());
  EXPECT_EQ((std::vector<std::string>{"type",
                                      "run_id",
                                      "name",
                                      "path",
                                      "format",
                                      "variant",
                                      "width",
                                      "height",
                                      "colors",
                                      "colors_text",
                                      "info_only",
                                      "result",
                                      "result_text",
                                      "flags",
                                      "images",
                                      "junk_bytes",
                                      "comment_extracted",
                                      "comment_stripped",
                                      "comment_inserted",
                                      "metadata_removed",
                                      "original_size",
                                      "new_size",
                                      "disposition",
                                      "renamed_to",
                                      "description_updated"}),
            lines.keys[0]);
  EXPECT_EQ(hex_of("file"), lines.objects[0].at("type"));
}

TEST_F(JsonReport, DispositionCommentStepsAndFlagsAreWhatWasDone) {
  struct Case {
    const char* what;
    Int disposed;
    const char* bad_name;
    std::uint8_t steps;
    bool described;
    std::uint16_t flags;
    const char* disposition;
    std::string renamed_to;
    const char* extracted;
    const char* stripped;
    const char* inserted;
    std::string flag_names;
  } cases[] = {
      {"kept", KeepFailed, "", 0, false, 0, "none", "null", "false", "false", "false", ""},
      {"renamed", RenameFailed, "harbor.BAD", 0, true, FileFlag::Junk, "renamed",
       hex_of("harbor.BAD"), "false", "false", "false", hex_of("junk")},
      {"deleted", DeleteFailed, "", 0, false, 0, "deleted", "null", "false", "false", "false", ""},
      {"comment replaced", KeepFailed, "",
       CommentStep::Extracted | CommentStep::Stripped | CommentStep::Inserted, true,
       FileFlag::Comment | FileFlag::MetadataRemoved, "none", "null", "true", "true", "true",
       hex_of("comment") + "|" + hex_of("metadata_removed")},
      {"comment inserted, a finding without a name yet", KeepFailed, "", CommentStep::Inserted,
       false, FileFlag::NoDescription | 0x0100, "none", "null", "false", "false", "true",
       hex_of("no_description") + "|" + hex_of("flag_0100")},  // by bit, lowest first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JsonLines lines = written([&c](Stream* json) {
      FileRecord record = jpeg_record();
      record.disposed = c.disposed;
      std::snprintf(record.bad_name, sizeof record.bad_name, "%s", c.bad_name);
      record.comment_steps = c.steps;
      record.description_updated = c.described;
      record.flags = c.flags;
      write_json_file(json, &record, JsonFileFacts{"harbor.jpg", "harbor.jpg", false, "r1"});
    });
    ASSERT_EQ(1u, lines.objects.size());
    const JsonObject& o = lines.objects[0];
    EXPECT_EQ(hex_of(c.disposition), o.at("disposition"));
    EXPECT_EQ(c.renamed_to, o.at("renamed_to"));
    EXPECT_EQ(c.extracted, o.at("comment_extracted"));
    EXPECT_EQ(c.stripped, o.at("comment_stripped"));
    EXPECT_EQ(c.inserted, o.at("comment_inserted"));
    EXPECT_EQ(c.described ? "true" : "false", o.at("description_updated"));
    EXPECT_EQ((c.flags & FileFlag::MetadataRemoved) != 0 ? "true" : "false",
              o.at("metadata_removed"));
    EXPECT_EQ(c.flag_names, o.at("flags"));
  }
}

TEST_F(JsonReport, HostileNamesStayValidJsonAndComeBackByteForByte) {
  std::string every_high;
  for (int c = 0x80; c <= 0xFF; ++c) every_high += char(c);
  std::string controls;
  for (int c = 1; c < 0x20; ++c) controls += char(c);
  controls += '\x7F';
  const std::string names[] = {
      "quote\"in\"name.gif", "back\\slash\\.gif", "line\nfeed\r\n.gif",   controls,
      "tab\tbell\a\b\f.gif", every_high,          "\xC4\xC3\xB4 box.gif", "}{,\":[]",
  };
  JsonLines lines = written([&names](Stream* json) {
    for (const std::string& name : names) {
      FileRecord record = jpeg_record();
      write_json_file(json, &record, JsonFileFacts{name.c_str(), name.c_str(), false, "r1"});
    }
  });
  ASSERT_EQ(std::size(names), lines.objects.size());
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(i);
    // Python's own code page 437 decodes what the writer's table encoded.
    EXPECT_EQ(hex_of(names[i]), lines.objects[i].at("name"));
    EXPECT_EQ(hex_of(names[i]), lines.objects[i].at("path"));
  }
  // The bytes on disk are plain ASCII: the parser refuses any other.
  const std::string raw = read_file(dir.file("report.jsn"));
  for (unsigned char c : raw) ASSERT_LT(c, 0x80);
  EXPECT_NE(std::string::npos, raw.find("\"line\\nfeed\\r\\n.gif\""));
  EXPECT_NE(std::string::npos, raw.find("\\u2500\\u251c\\u2524 box.gif"));
}

TEST(Cp437CodePoint, KnownCharactersAndTheAsciiHalf) {
  const struct {
    std::uint8_t byte;
    std::uint16_t want;
  } cases[] = {{0x41, 0x41},   {0x00, 0x00},   {0x7F, 0x7F},   {0x80, 0x00C7}, {0x9E, 0x20A7},
               {0xB3, 0x2502}, {0xC4, 0x2500}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(c.want, cp437_code_point(c.byte));
  }
}

TEST_F(JsonReport, TheRunObjectTellsTimesCountsAndTheExitCode) {
  struct Case {
    std::int32_t offset;
    const char* start;
    const char* end;
  } cases[] = {
      {60, "2024-03-07T14:05:09+01:00", "2024-03-07T23:59:59+01:00"},
      {0, "2024-03-07T14:05:09+00:00", "2024-03-07T23:59:59+00:00"},
      {-330, "2024-03-07T14:05:09-05:30", "2024-03-07T23:59:59-05:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    JsonLines lines = written([&c](Stream* json) {
      JsonMoment start = {ClockDate{7, 3, 2024, 4}, ClockTime{14, 5, 9, 0}, c.offset};
      JsonMoment end = {ClockDate{7, 3, 2024, 4}, ClockTime{23, 59, 59, 99}, c.offset};
      char run_id[RunIdSize];
      run_id_text(start, 4242, run_id, sizeof run_id);
      write_json_run(json, JsonRunSummary{run_id, start, end, 7, 3, 2, 1, 9});
    });
    ASSERT_EQ(1u, lines.objects.size());
    const JsonObject& o = lines.objects[0];
    EXPECT_EQ(
        (std::vector<std::string>{"type", "run_id", "program", "version", "start", "end", "total",
                                  "passed", "failed", "unknown", "not_checked", "exit_code"}),
        lines.keys[0]);
    EXPECT_EQ(hex_of("run"), o.at("type"));
    EXPECT_EQ(hex_of(std::string(c.start) + "/4242"), o.at("run_id"));
    EXPECT_EQ(hex_of(IntBits == 16 ? "PixVet" : "PixVet/2"), o.at("program"));
    EXPECT_EQ(hex_of("1.20"), o.at("version"));
    EXPECT_EQ(hex_of(c.start), o.at("start"));
    EXPECT_EQ(hex_of(c.end), o.at("end"));
    EXPECT_EQ("7", o.at("total"));
    EXPECT_EQ("3", o.at("passed"));  // neither failed nor left unchecked
    EXPECT_EQ("3", o.at("failed"));
    EXPECT_EQ("2", o.at("unknown"));
    EXPECT_EQ("1", o.at("not_checked"));
    EXPECT_EQ("9", o.at("exit_code"));
  }
}
