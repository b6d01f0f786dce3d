// (tests/formats/sauce_test.cpp)
// The SAUCE tail under SAUCE: found behind each format's image and kept out
// of its junk, its fields read; a tail that is not whole, not last or not
// behind the image is junk as before.
#include "formats/sauce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/check.h"
#include "tests/support/damage.h"
#include "tests/support/image_builders.h"
#include "tests/support/sauce_data.h"
#include "tests/support/webp_data.h"

namespace {

struct Image {
  const char* name;
  Bytes file;
  bool held_to_size;  // a BMP: bytes its size field does not count fail it
};

std::vector<Image> images() {
  return {
      {"GIF", sound_gif(4, 2), false},      {"JPEG", sound_jpeg(16, 8), false},
      {"BMP", bmp_file(BmpFields{}), true}, {"PNG", sound_png(4, 2), false},
      {"WebP", sound_webp(4, 2), false},
  };
}

SauceFields with_comments(std::vector<std::string> lines) {
  SauceFields fields;
  fields.comments = lines;
  return fields;
}

const Bytes Junk(std::string(37, 'j'));

TEST(SauceTail, EachFormatKeepsAWholeTailBehindItsImageOutOfTheJunk) {
  const Bytes alone = sauce_tail(SauceFields{});
  const Bytes commented = sauce_tail(with_comments({"for the party", "greets to all"}));
  SauceFields no_block;
  no_block.comment_count = 2;  // lines counted, no block
  SauceFields later;
  const Bytes later_version = set_byte(sauce_record(later), 6, '1');  // "SAUCE01"
  struct Case {
    const char* what;
    Bytes after;        // what follows the image
    bool tail;          // a tail is kept
    std::int32_t junk;  // what is cut, trimming
    Int lines;          // comment lines read
  };
  const Case cases[] = {
      {"a record alone", alone, true, 0, 0},
      {"a record and its comment block", commented, true, 0, 2},
      {"junk before the tail", Bytes(Junk).append(alone), true, 37, 0},
      {"junk after the record: no tail", Bytes(alone).append(Junk), false,
       std::int32_t(alone.size() + Junk.size()), 0},
      {"a count without its block", sauce_tail(no_block), false,
       std::int32_t(sauce_tail(no_block).size()), 0},
      {"a record cut short", cut_last(alone, 1), false, std::int32_t(alone.size() - 1), 0},
      {"a later version", later_version, false, std::int32_t(later_version.size()), 0},
  };
  for (const Image& image : images()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(image.name) + ": " + c.what);
      CheckerSetup setup;
      setup.options.trim = true;
      setup.options.sauce = true;
      Checked got = setup.check(Bytes(image.file).append(c.after));
      // A BMP passes with nothing but the tail behind the size its header gives.
      if (image.held_to_size && c.junk != 0) {
        EXPECT_EQ(PrematureEnd, got.result);
        EXPECT_FALSE(got.record.sauce.present);
        continue;
      }
      ASSERT_EQ(Passed, got.result);
      EXPECT_EQ(c.tail, got.record.sauce.present);
      EXPECT_EQ(c.tail, (got.record.flags & FileFlag::Sauce) != 0);
      EXPECT_EQ(image.held_to_size ? 0 : c.junk, got.record.junk_bytes);
      EXPECT_EQ(c.lines, got.record.sauce.comment_count);
      if (!c.tail) continue;
      const std::int32_t tail_length =
          std::int32_t(c.after.size() - (c.junk != 0 ? Junk.size() : 0));
      EXPECT_EQ(std::int32_t(image.file.size() + c.after.size()) - tail_length,
                got.record.sauce.start);
      EXPECT_EQ(tail_length, got.record.sauce.length);
      EXPECT_STREQ("Harbor Lights", got.record.sauce.title);
    }
  }
}

// Off, the tail is what it always was: junk behind the image, a BMP that
// its size field does not cover.
TEST(SauceTail, WithoutTheKeywordATailIsJunk) {
  const Bytes tail = sauce_tail(SauceFields{});
  for (const Image& image : images()) {
    SCOPED_TRACE(image.name);
    CheckerSetup setup;
    setup.options.trim = true;
    Checked got = setup.check(Bytes(image.file).append(tail));
    EXPECT_FALSE(got.record.sauce.present);
    EXPECT_EQ(0, got.record.flags & FileFlag::Sauce);
    if (image.held_to_size) {
      EXPECT_EQ(PrematureEnd, got.result);
    } else {
      EXPECT_EQ(Passed, got.result);
      EXPECT_EQ(std::int32_t(tail.size()), got.record.junk_bytes);
    }
  }
}

// Every cut of an image with a tail: only the whole file has one, and what
// follows a whole image is junk as before.
TEST(SauceTail, CutAtEveryLengthOnlyTheWholeFileHasATail) {
  const Bytes tail = sauce_tail(with_comments({"one", "two", "three"}));
  for (const Image& image : images()) {
    SCOPED_TRACE(image.name);
    const Bytes file = Bytes(image.file).append(tail);
    CheckerSetup setup;
    setup.options.trim = true;
    setup.options.sauce = true;
    for (std::size_t length = 0; length <= file.size(); ++length) {
      SCOPED_TRACE(length);
      Checked got = setup.check(file.prefix(length));
      EXPECT_EQ(length == file.size(), got.record.sauce.present);
      if (length < image.file.size() || got.result != Passed) continue;
      const std::int32_t behind = std::int32_t(length - image.file.size());
      if (length == file.size() || image.held_to_size) {
        EXPECT_EQ(0, got.record.junk_bytes);
      } else {
        EXPECT_EQ(behind, got.record.junk_bytes);
      }
    }
  }
}

// The end-of-file byte belongs to the tail unless it is the image's own
// last byte; a record that is the whole file is an unknown file's tail.
TEST(SauceTail, TheEndOfFileByteAndAWholeFileRecord) {
  CheckerSetup setup;
  setup.options.trim = true;
  setup.options.sauce = true;
  SauceFields bare;
  bare.eof_byte = false;
  const Bytes record = sauce_tail(bare);

  const Bytes bmp = bmp_file(BmpFields{});
  Checked got = setup.check(set_byte(bmp, bmp.size() - 1, 0x1A).append(record));
  ASSERT_EQ(Passed, got.result);
  EXPECT_EQ(std::int32_t(bmp.size()), got.record.sauce.start);
  EXPECT_EQ(128, got.record.sauce.length);

  got = setup.check(Bytes(bmp).append(sauce_tail(SauceFields{})));
  ASSERT_EQ(Passed, got.result);
  EXPECT_EQ(std::int32_t(bmp.size()), got.record.sauce.start);
  EXPECT_EQ(129, got.record.sauce.length);

  for (const Bytes& file :
       {record, sauce_tail(SauceFields{}), Bytes("ANSI\x1b[0m").append(record)}) {
    got = setup.check(file);
    EXPECT_EQ(ImageFormat::Unknown, got.format);
    ASSERT_TRUE(got.record.sauce.present);
    EXPECT_EQ(std::int32_t(file.size() - 128 - (file.size() == 129 ? 1 : 0)),
              got.record.sauce.start);
    EXPECT_EQ(0, got.record.junk_bytes);
  }
}

TEST(SauceTail, FieldsAreReadTrimmedAndFreeOfControlBytes) {
  SauceFields fields;
  fields.title = std::string("Dawn\r\nSplit\0\0", 13);
  fields.author = "  Ann  ";
  fields.group = std::string("Crew\0", 5);
  fields.date = "1996";
  fields.data_type = 1;
  fields.file_type = 1;  // ANSi
  fields.tinfo[0] = 80;
  fields.tinfo[1] = 25;
  fields.tflags = 1;
  fields.font = "IBM VGA";
  fields.comments = {"first line", std::string(64, 'x'), ""};
  CheckerSetup setup;
  setup.options.sauce = true;
  Checked got = setup.check(Bytes("\x1b[1mhello").append(sauce_tail(fields)));
  const SauceRecord& s = got.record.sauce;
  ASSERT_TRUE(s.present);
  EXPECT_STREQ("Dawn  Split", s.title);
  EXPECT_STREQ("  Ann", s.author);
  EXPECT_STREQ("Crew", s.group);
  EXPECT_STREQ("1996", s.date);
  EXPECT_EQ(1, s.data_type);
  EXPECT_EQ(1, s.file_type);
  EXPECT_EQ(80, s.tinfo[0]);
  EXPECT_EQ(25, s.tinfo[1]);
  EXPECT_EQ(1, s.tflags);
  EXPECT_STREQ("IBM VGA", s.font);
  ASSERT_EQ(3, s.comment_count);
  EXPECT_STREQ("first line", s.comments[0]);
  EXPECT_EQ(std::string(64, 'x'), s.comments[1]);
  EXPECT_STREQ("", s.comments[2]);
  char type[32];
  sauce_type_text(&s, type, sizeof type);
  EXPECT_STREQ("Character/ANSi", type);
}

TEST(SauceTail, TypeTextNamesWhatTheTablesNameAndNumbersTheRest) {
  struct Case {
    unsigned data_type;
    unsigned file_type;
    const char* want;
  };
  const Case cases[] = {
      {2, 0, "Bitmap/GIF"},     {2, 11, "Bitmap/JPG"}, {1, 3, "Character/RIP script"},
      {5, 40, "BinaryText/40"}, {2, 14, "Bitmap/14"},  {9, 3, "9/3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    SauceRecord s = {};
    s.data_type = std::uint8_t(c.data_type);
    s.file_type = std::uint8_t(c.file_type);
    char type[32];
    sauce_type_text(&s, type, sizeof type);
    EXPECT_STREQ(c.want, type);
  }
}

// A bitmap record that gives other dimensions than the image's is noted;
// the image decides, and a zero is a dimension not given.
TEST(SauceTail, ABitmapRecordOfOtherDimensionsIsFlagged) {
  struct Case {
    unsigned data_type;
    unsigned width;
    unsigned height;
    bool differs;
  };
  const Case cases[] = {
      {2, 4, 2, false}, {2, 5, 2, true}, {2, 4, 3, true},
      {2, 0, 0, false}, {2, 0, 3, true}, {1, 80, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.data_type << ": " << c.width << "x" << c.height);
    SauceFields fields;
    fields.data_type = c.data_type;
    fields.tinfo[0] = c.width;
    fields.tinfo[1] = c.height;
    CheckerSetup setup;
    setup.options.sauce = true;
    Checked got = setup.check(sound_gif(4, 2).append(sauce_tail(fields)));
    ASSERT_EQ(Passed, got.result);
    EXPECT_EQ(c.differs, (got.record.flags & FileFlag::SauceSizeDiffers) != 0);
  }
}

// -I measures and reads no tail; a failed image keeps none.
TEST(SauceTail, NoneUnderInfoOnlyOrOnAFailedImage) {
  CheckerSetup setup;
  setup.options.sauce = true;
  setup.options.trim = true;
  const Bytes tail = sauce_tail(SauceFields{});
  setup.options.info_only = true;
  EXPECT_FALSE(setup.check(sound_gif().append(tail)).record.sauce.present);
  setup.options.info_only = false;
  Checked got = setup.check(set_byte(sound_gif(), GifPackedOffset, 0x84).append(tail));
  EXPECT_NE(Passed, got.result);
  EXPECT_FALSE(got.record.sauce.present);
  EXPECT_EQ(0, got.record.flags & (FileFlag::Sauce | FileFlag::SauceSizeDiffers));
}

}  // namespace
