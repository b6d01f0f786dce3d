// (tests/variables/expand_test.cpp)
// @-variable expansion: the names, their values, and the limits of the output.
#include "variables/expand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "vocabulary/codes.h"

namespace {

class ExpandVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    values_.board_name = "Night Owl";
    values_.sysop_name = "Ann Op";
    values_.run_date = "03-07-24";
    values_.run_time = "14:05:09";
    values_.work_buffer = disk_;
    values_.sauce = false;
    std::memset(&record_, 0, sizeof record_);
    snprintf(record_.name, sizeof record_.name, "SUNSET.GIF");
    record_.format = ImageFormat::GIF89a;
    record_.original_size = 123456;
    record_.new_size = 123400;
    record_.width = 640;
    record_.height = 480;
    record_.colors = 256;
    snprintf(record_.colors_text, sizeof record_.colors_text, "256");
  }

  // Expands text in a buffer of size bytes.
  std::string expand(const std::string& text, std::size_t size = 4096) {
    std::vector<char> buffer(size < text.size() + 1 ? text.size() + 1 : size, 0);
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    char* result = expand_variables(values_, &record_, buffer.data(), std::int32_t(size));
    EXPECT_EQ(buffer.data(), result);
    return buffer.data();
  }

  char disk_[DiskBufferSize];
  VariableValues values_;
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
  values_.board_name = "@WID@";
  record_.format = ImageFormat::JPEG;
  record_.width = -1;  // what pixvet holds for a width of 65535
  record_.colors = 16777216;
  record_.original_size = 2147483647;
  EXPECT_EQ("@WID@ JPEG -1 16777216 2147483647 None",
            expand("@BOARDNAME@ @FORMAT@ @WID@ @COL@ @OSIZE@ @COMP@"));
  record_.flags = FileFlag::GifLite;
  EXPECT_EQ("GIFLITE", expand("@COMP@"));
}

TEST_F(ExpandVariables, OutputBeyondTheLimitLeavesTextUnchangedWithOneWarning) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t size;
    bool expands;
  };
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

}  // namespace
