// (tests/config/settings_test.cpp)
#include "config/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

class ReadConfiguration : public ::testing::Test {
 protected:
  Int read(const std::string& text) {
    write_file(dir.file("PIXVET.CFG"), text);
    ConsoleCapture capture;
    Int code = read_from(dir.file("PIXVET.CFG").c_str());
    console = capture.text();
    return code;
  }
  // Reads path, then the program's directory, into settings_.
  Int read_from(const char* path) {
    settings_ = Settings{};
    return read_configuration(
        ConfigurationFile{path, program_directory, opened, std::int32_t(sizeof opened)},
        &settings_);
  }
  const Settings& settings() const { return settings_; }

  char program_directory[MaxPath + 1] = "";
  char opened[MaxPath + 1] = "";
  Settings settings_ = {};
  TempDir dir;
  FakeTiming timing;
  std::string console;
};

}  // namespace

TEST_F(ReadConfiguration, DefaultsWhenNothingIsSet) {
  EXPECT_EQ(0, read("; only a comment\n"));
  EXPECT_EQ(32, settings().sec_desc_col);
  EXPECT_EQ(1, settings().fail_errlev);
  EXPECT_EQ(0, settings().good_errlev);
  EXPECT_EQ(1, settings().trim_eof);
  EXPECT_EQ('|', settings().sec_desc_char);
  EXPECT_EQ(0, settings().disposition);
  EXPECT_STREQ("", settings().log_file);
}

TEST_F(ReadConfiguration, TakesEachValueAsItsKeywordSays) {
  EXPECT_EQ(0, read("log_file c:\\bbs\\check.log\r\n"
                    "GIF_INFO_FMT  Image: @WID@ x @HGT@   \r\n"
                    "  ; LOG_MODE verbose\r\n"
                    "\t \r\n"
                    "\r\n"
                    "CMT_LOG_FILE X.LOG ; main log\r\n"
                    "Fail_Unknown yes\r\n"
                    "DISPOSITION delete\r\n"
                    "SEC_DESC_CHAR ||\r\n"
                    "SEC_DESC_COL 10\r\n"
                    "FAIL_ERRLEV 3\r\n"
                    "INFO_POS first\r\n"
                    "GIF_STRIP_CMT Y\r\n"
                    "JPEG_STRIP_CMT n\r\n"
                    "ALLOW_GIFLITE yes\r\n"
                    "JPEG_CMT_TPL jpeg.tpl\r\n"
                    "BOARD_NAME The Night Owl BBS\r\n"
                    "SYSOP_NAME Ann Example\r\n"
                    "GIF_MIN_RES 640 X 480 / 256\r\n"
                    "JPEG_MIN_RES abc x def x ghi\r\n"
                    "BMP_MIN_RES 1-2-3-4\r\n"));
  EXPECT_STREQ("C:\\BBS\\CHECK.LOG", settings().log_file);
  EXPECT_STREQ("Image: @WID@ x @HGT@", settings().gif_info_fmt);
  EXPECT_EQ(0, settings().log_mode);
  EXPECT_STREQ("X.LOG ; MAIN LOG", settings().cmt_log_file);
  EXPECT_EQ(1, settings().fail_unknown);
  EXPECT_EQ(DeleteFailed, settings().disposition);
  EXPECT_EQ('|', settings().sec_desc_char);
  EXPECT_EQ(10, settings().sec_desc_col);
  EXPECT_EQ(3, settings().fail_errlev);
  EXPECT_EQ(1, settings().info_pos);
  EXPECT_EQ(1, settings().gif_strip_cmt);
  EXPECT_EQ(0, settings().jpeg_strip_cmt);
  EXPECT_EQ(1, settings().allow_giflite);
  EXPECT_STREQ("JPEG.TPL", settings().jpeg_cmt_tpl);
  EXPECT_STREQ("The Night Owl BBS", settings().board_name);
  EXPECT_STREQ("Ann Example", settings().sysop_name);
  EXPECT_EQ(640, settings().gif_min_res.width);
  EXPECT_EQ(480, settings().gif_min_res.height);
  EXPECT_EQ(256, settings().gif_min_res.colors);
  EXPECT_EQ(0, settings().jpeg_min_res.width);
  EXPECT_EQ(0, settings().jpeg_min_res.colors);
  EXPECT_EQ(3, settings().bmp_min_res.colors);
  EXPECT_TRUE(timing.pauses.empty());  // nothing was reported
}

TEST_F(ReadConfiguration, FlagsOnlyEverMoveOneWay) {
  struct Case {
    const char* lines;
    Int trim_eof;
    Int disposition;
    Int fail_unknown;
  } cases[] = {
      {"TRIM_EOF No\n", 0, 0, 0},
      {"TRIM_EOF Yes\nTRIM_EOF On\n", 1, 0, 0},
      {"TRIM_EOF N\nTRIM_EOF Y\n", 0, 0, 0},
      {"DISPOSITION rename\n", 1, 1, 0},
      {"DISPOSITION rename\nDISPOSITION none\n", 1, 1, 0},
      {"DISPOSITION delete\nDISPOSITION Rename\n", 1, 1, 0},
      {"FAIL_UNKNOWN Y\nFAIL_UNKNOWN N\n", 1, 0, 1},
      {"FAIL_UNKNOWN\n", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(0, read(c.lines));
    EXPECT_EQ(c.trim_eof, settings().trim_eof);
    EXPECT_EQ(c.disposition, settings().disposition);
    EXPECT_EQ(c.fail_unknown, settings().fail_unknown);
  }
}

// The first letter decides, as for the other keywords; a value without a
// known letter leaves the setting where it was.
TEST_F(ReadConfiguration, JpegHeaderStripAndModernBmpTakeTheirFirstLetter) {
  struct Case {
    const char* lines;
    Int jpeg_header, jpeg_strip_meta, bmp_modern;
  } cases[] = {
      {"; none of them\n", JfifHeader, 0, 0},
      {"JPEG_HEADER EXIF\n", ExifHeader, 0, 0},
      {"jpeg_header exif\n", ExifHeader, 0, 0},
      {"JPEG_HEADER Any\n", AnyHeader, 0, 0},
      {"JPEG_HEADER Exif\nJPEG_HEADER JFIF\n", JfifHeader, 0, 0},
      {"JPEG_HEADER Exif\nJPEG_HEADER png\n", ExifHeader, 0, 0},
      {"JPEG_HEADER\n", JfifHeader, 0, 0},
      {"JPEG_STRIP_META Y\nBMP_MODERN yes\n", JfifHeader, 1, 1},
      {"JPEG_STRIP_META N\nBMP_MODERN off\n", JfifHeader, 0, 0},
      {"JPEG_STRIP_META Y\nJPEG_STRIP_META N\n", JfifHeader, 1, 0},
      {"JPEG_STRIP_META all\n", JfifHeader, 2, 0},
      {"JPEG_STRIP_META ALL\nJPEG_STRIP_META Yes\n", JfifHeader, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(0, read(c.lines));
    EXPECT_EQ(c.jpeg_header, settings().jpeg_header);
    EXPECT_EQ(c.jpeg_strip_meta, settings().jpeg_strip_meta);
    EXPECT_EQ(c.bmp_modern, settings().bmp_modern);
  }
  EXPECT_TRUE(timing.pauses.empty());  // known keywords: no warning
}

TEST_F(ReadConfiguration, LongValuesAreCutToTheirFields) {
  EXPECT_EQ(0, read("LOG_FILE " + std::string(50, 'a') + "\nBMP_INFO_FMT " + std::string(100, 'b') +
                    "\nSEC_DESC_CHAR a\n"));
  EXPECT_EQ(std::string(40, 'A'), settings().log_file);
  EXPECT_EQ(std::string(80, 'b'), settings().bmp_info_fmt);
  EXPECT_EQ('a', settings().sec_desc_char);
}

TEST_F(ReadConfiguration, LinesLongerThanOneReadGoOnAsLinesOfTheirOwn) {
  // The rest after 254 characters is read as a line: here a keyword.
  EXPECT_EQ(0, read("BOARD_NAME " + std::string(243, 'n') + "FAIL_ERRLEV 4\n"));
  EXPECT_EQ(4, settings().fail_errlev);
}

TEST_F(ReadConfiguration, NumbersAreThePlainIntegerOfTheBuild) {
  EXPECT_EQ(0, read("GOOD_ERRLEV 65537\nSEC_DESC_COL 40000\nGIF_MIN_RES 70000x2x100000\n"));
  // pixvet wraps 65537 to 1, an errorlevel; pixvet2 keeps 65537, which is
  // none, and takes the default.
  EXPECT_EQ(IntBits == 16 ? 1 : 0, settings().good_errlev);
  EXPECT_EQ(IntBits == 16 ? 40000 - 65536 : 40000, settings().sec_desc_col);
  EXPECT_EQ(IntBits == 16 ? 70000 - 65536 : 70000, settings().gif_min_res.width);
  EXPECT_EQ(100000, settings().gif_min_res.colors);  // colours are 32-bit in both
}

TEST_F(ReadConfiguration, ErrorlevelsOutsideAByteWarnAndTakeTheirDefaults) {
  struct Case {
    const char* line;
    Int good;
    Int fail;
    const char* warning;  // none: the value stands
  } cases[] = {
      {"FAIL_ERRLEV 256\n", 0, 1, "FAIL_ERRLEV 256 is not an errorlevel (0-255), 1 used"},
      {"GOOD_ERRLEV 257\n", 0, 1, "GOOD_ERRLEV 257 is not an errorlevel (0-255), 0 used"},
      {"FAIL_ERRLEV -1\n", 0, 1, "FAIL_ERRLEV -1 is not an errorlevel (0-255), 1 used"},
      {"GOOD_ERRLEV 255\nFAIL_ERRLEV 0\n", 255, 0, nullptr},
      // A later line still replaces the value, the default included.
      {"FAIL_ERRLEV 1000\nFAIL_ERRLEV 9\n", 0, 9,
       "FAIL_ERRLEV 1000 is not an errorlevel (0-255), 1 used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    timing.pauses.clear();
    EXPECT_EQ(0, read(c.line));
    EXPECT_EQ(c.good, settings().good_errlev);
    EXPECT_EQ(c.fail, settings().fail_errlev);
    if (c.warning != nullptr) {
      EXPECT_EQ(crlf(std::string("\n   WARNING: ") + c.warning + "\n   (Pausing 3 seconds)\n"),
                console);
    } else {
      EXPECT_EQ("", console);
      EXPECT_TRUE(timing.pauses.empty());
    }
  }
}

TEST_F(ReadConfiguration, ErrorPauseTakesWholeSecondsUpTo60) {
  struct Case {
    const char* lines;
    Int want;
    const char* warning;  // none: the value stands
  } cases[] = {
      {"", 3, nullptr},
      {"ERROR_PAUSE 0\n", 0, nullptr},
      {"error_pause 60\n", 60, nullptr},
      {"ERROR_PAUSE 007\n", 7, nullptr},
      {"ERROR_PAUSE 61\n", 3, "ERROR_PAUSE 61 is not a pause (0-60 seconds), 3 used"},
      {"ERROR_PAUSE -1\n", 3, "ERROR_PAUSE -1 is not a pause (0-60 seconds), 3 used"},
      {"ERROR_PAUSE none\n", 3, "ERROR_PAUSE none is not a pause (0-60 seconds), 3 used"},
      {"ERROR_PAUSE 5s\n", 3, "ERROR_PAUSE 5s is not a pause (0-60 seconds), 3 used"},
      {"ERROR_PAUSE 1.5\n", 3, "ERROR_PAUSE 1.5 is not a pause (0-60 seconds), 3 used"},
      {"ERROR_PAUSE\n", 3, "ERROR_PAUSE  is not a pause (0-60 seconds), 3 used"},
      // pixvet's 16-bit integer must not wrap this into range.
      {"ERROR_PAUSE 65539\n", 3, "ERROR_PAUSE 65539 is not a pause (0-60 seconds), 3 used"},
      {"ERROR_PAUSE 99999999999999999999\n", 3,
       "ERROR_PAUSE 99999999999999999999 is not a pause (0-60 seconds), 3 used"},
      // A later line replaces the value, the default included.
      {"ERROR_PAUSE 0\nERROR_PAUSE 90\n", 3,
       "ERROR_PAUSE 90 is not a pause (0-60 seconds), 3 used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(0, read(c.lines));
    EXPECT_EQ(c.want, settings().error_pause);
    if (c.warning != nullptr) {
      EXPECT_EQ(crlf(std::string("\n   WARNING: ") + c.warning + "\n   (Pausing 3 seconds)\n"),
                console);
    } else {
      EXPECT_EQ("", console);
    }
  }
}

TEST_F(ReadConfiguration, JsonLogIsAPathLikeTheLogs) {
  EXPECT_EQ(0, read(std::string("json_log results\\run.jsn\n")));
  EXPECT_STREQ("RESULTS\\RUN.JSN", settings().json_log);
  EXPECT_EQ(0, read("JSON_LOG " + std::string(50, 'j') + "\n"));
  EXPECT_EQ(std::string(40, 'J'), settings().json_log);
  EXPECT_EQ(0, read("LOG_FILE x.log\n"));
  EXPECT_STREQ("", settings().json_log);
  EXPECT_EQ("", console);
}

TEST_F(ReadConfiguration, AReadErrorIsNoEndOfFileAndGives102) {
  // FAIL_ERRLEV in the first buffer-full, GOOD_ERRLEV only in the second.
  std::string text = "FAIL_ERRLEV 5\n";
  while (text.size() < 40000) text += "; a comment line to fill the first read of the file\n";
  text += "GOOD_ERRLEV 7\n";
  for (long failing_read : {1, 2}) {
    SCOPED_TRACE(failing_read);
    FaultPlan plan;
    plan.fail_call_of(FileOperation::Read, failing_read);
    EXPECT_EQ(102, read(text));
    EXPECT_TRUE(plan.fired());
    EXPECT_NE(std::string::npos, console.find("ERROR: Can't read configuration file '" +
                                              dir.file("PIXVET.CFG") + "'\r\n"));
  }
  EXPECT_EQ(0, read(text));  // without the fault every line is read
  EXPECT_EQ(7, settings().good_errlev);
}

TEST_F(ReadConfiguration, UnknownKeywordWarnsAndReadingGoesOn) {
  EXPECT_EQ(0, read("colours 256\nFAIL_ERRLEV 5\n"));
  EXPECT_NE(std::string::npos,
            console.find("\r\n   WARNING: Unknown configuration parameter 'COLOURS'\r\n"));
  EXPECT_EQ(1u, timing.pauses.size());
  EXPECT_EQ(5, settings().fail_errlev);
}

TEST_F(ReadConfiguration, BadMinimumStopsTheReading) {
  struct Case {
    const char* line;
    Int want;
    const char* message;
  } cases[] = {
      {"GIF_MIN_RES 640x480\n", 121, "Invalid minimum GIF resolution definition"},
      {"GIF_MIN_RES 640\t480\t256\n", 121, "Invalid minimum GIF resolution definition"},
      {"JPEG_MIN_RES x\n", 122, "Invalid minimum JPEG resolution definition"},
      {"BMP_MIN_RES\n", 123, "Invalid minimum BMP resolution definition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.want, read(std::string(c.line) + "FAIL_ERRLEV 9\n"));
    EXPECT_NE(std::string::npos, console.find(std::string("ERROR: ") + c.message + "\r\n"));
    EXPECT_EQ(1, settings().fail_errlev);  // the rest was not read
  }
  EXPECT_EQ(0, read("GIF_MIN_RES 640x480x0\n"));
  EXPECT_EQ(0, settings().gif_min_res.colors);
}

TEST_F(ReadConfiguration, MissingFileGives102) {
  ConsoleCapture capture;
  EXPECT_EQ(102, read_from(dir.file("NONE.CFG").c_str()));
  EXPECT_NE(std::string::npos, capture.text().find("ERROR: Can't find configuration file '" +
                                                   dir.file("NONE.CFG") + "'"));
}

TEST_F(ReadConfiguration, FallsBackToTheProgramDirectory) {
  make_directory(dir.file("prog"));
  write_file(dir.file("prog/BOARD.CFG"), "FAIL_ERRLEV 6\n");
  snprintf(program_directory, sizeof program_directory, "%s/", dir.file("prog").c_str());
  ScopedDirectory here(dir.path());
  EXPECT_EQ(0, read_from("BOARD.CFG"));
  EXPECT_EQ(6, settings().fail_errlev);
  // The path that was opened is kept, so that the run knows the file.
  EXPECT_EQ(dir.file("prog") + "/BOARD.CFG", std::string(opened));
  write_file(dir.file("BOARD.CFG"), "FAIL_ERRLEV 4\n");
  EXPECT_EQ(0, read_from("BOARD.CFG"));
  EXPECT_EQ(4, settings().fail_errlev);
  EXPECT_EQ("BOARD.CFG", std::string(opened));
}

TEST(ParseMinRes, CountsItemsBetweenDelimiters) {
  struct Case {
    const char* value;
    Int want;
    Int width;
    Int height;
    std::int32_t colors;
  } cases[] = {
      {"640x480x256", 0, 640, 480, 256},
      {"640 X 480 / 256", 0, 640, 480, 256},
      {"640-480-256", 0, 640, 480, 256},
      {"  x640xx480  256 7", 0, 640, 480, 256},
      {"", -1, 0, 0, 0},
      {" x-/ ", -1, 0, 0, 0},
      {"640", -2, 640, 0, 0},
      {"640x480", -3, 640, 480, 0},
      {"640\t480\t256", -2, 640, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    MinResolution minimum = {};
    EXPECT_EQ(c.want, parse_min_res(c.value, &minimum));
    EXPECT_EQ(c.width, minimum.width);
    EXPECT_EQ(c.height, minimum.height);
    EXPECT_EQ(c.colors, minimum.colors);
  }
}

TEST(TrimBlanks, CutsTheEndButNeverTheFirstCharacter) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"C:\\UP\\*.GIF   \n", "C:\\UP\\*.GIF"},
      {"a \t\r\n", "a"},
      {"\n", "\n"},
      {" \n", " "},
      {"   ", " "},
      {"", ""},
      {"  lead", "  lead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    char line[64];
    snprintf(line, sizeof line, "%s", c.line);
    trim_blanks(line);
    EXPECT_STREQ(c.want, line);
  }
}

TEST_F(ReadConfiguration, AnOverlongPathIsNotCutToAnotherFile) {
  // Its first characters name a real file; the whole path names none. In
  // pixvet the length does not fit the plain integer.
  std::string head;
  while (head.size() < std::size_t(MaxPath) - 5) head += "./";
  head = head.substr(0, std::size_t(MaxPath) - 5) + "A.CFG";
  ASSERT_EQ(std::size_t(MaxPath), head.size());
  write_file(dir.file("A.CFG"), "FAIL_ERRLEV 6\n");
  ScopedDirectory here(dir.path());
  std::string path = head + std::string(65536, 'x');
  ConsoleCapture capture;
  EXPECT_EQ(102, read_from(path.c_str()));
}

TEST_F(ReadConfiguration, PathValuesAreCutWithAWarningOrUnderLongNamesKeptAsWritten) {
  const std::string long_path = "results/" + std::string(37, 'n') + ".jsonl";  // 51 characters
  const std::string beyond_pixvet(200, 'p');  // longer than pixvet's paths, not pixvet2's
  auto upper = [](std::string text) {
    for (char& c : text) c = upper_letter(c);
    return text;
  };
  auto warning = [](const std::string& keyword, int limit, const std::string& kept) {
    return crlf("\n   WARNING: " + keyword + " is longer than " + std::to_string(limit) +
                " characters...'" + kept + "' is used\n   (Pausing 3 seconds)\n");
  };
  const int pixvet_limit = int(PathValueMax);
  struct Case {
    const char* what;
    std::string config;
    std::string want;     // the JSON_LOG value
    std::string console;  // what was told
  } cases[] = {
      {"a path of 40 characters: as always", "JSON_LOG " + std::string(40, 'j') + "\n",
       std::string(40, 'J'), ""},
      {"longer: cut and upper-cased as always, and told", "JSON_LOG " + long_path + "\n",
       upper(long_path.substr(0, 40)), warning("JSON_LOG", 40, upper(long_path.substr(0, 40)))},
      {"LONG_NAMES: as written", "LONG_NAMES Y\nJSON_LOG " + long_path + "\n", long_path, ""},
      {"LONG_NAMES after the path line counts as well",
       "JSON_LOG " + long_path + "\nLONG_NAMES Yes\n", long_path, ""},
      {"LONG_NAMES: up to the longest path the build can name",
       "LONG_NAMES Y\nJSON_LOG " + beyond_pixvet + "\n",
       IntBits == 16 ? beyond_pixvet.substr(0, std::size_t(pixvet_limit)) : beyond_pixvet,
       IntBits == 16
           ? warning("JSON_LOG", pixvet_limit, beyond_pixvet.substr(0, std::size_t(pixvet_limit)))
           : ""},
      {"LONG_NAMES N: as always", "LONG_NAMES N\nJSON_LOG up/Run.jsn\n", "UP/RUN.JSN", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(0, read(c.config));
    EXPECT_EQ(c.want, settings().json_log);
    EXPECT_EQ(c.console, console);
  }
  // Every path keyword is one of them.
  EXPECT_EQ(0, read("LOG_FILE " + long_path + "\nCMT_LOG_FILE " + long_path + "\nGIF_CMT_TPL " +
                    long_path + "\nJPEG_CMT_TPL " + long_path + "\nPNG_CMT_TPL " + long_path +
                    "\nBOARD_NAME " + long_path + "\n"));
  for (const char* keyword :
       {"LOG_FILE", "CMT_LOG_FILE", "GIF_CMT_TPL", "JPEG_CMT_TPL", "PNG_CMT_TPL"}) {
    EXPECT_NE(std::string::npos, console.find(crlf(std::string("WARNING: ") + keyword +
                                                   " is longer than 40 characters")))
        << keyword;
  }
  EXPECT_EQ(std::string::npos, console.find("BOARD_NAME"));  // a name, no path
  EXPECT_EQ(upper(long_path.substr(0, 40)), settings().png_cmt_tpl);
}
