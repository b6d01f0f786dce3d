// (tests/platform/names_test.cpp)
// The path and name cuts every room shares.
#include "platform/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Names, PathsCutIntoDirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;  // from the dot; "" for none
    const char* bad;
  };
  const Case cases[] = {
      {"C:\\BBS\\UP\\PIC.GIF", "C:\\BBS\\UP\\", "PIC.GIF", ".GIF", "C:\\BBS\\UP\\PIC.BAD"},
      {"up/sunset.jpeg", "up/", "sunset.jpeg", ".jpeg", "up/sunset.BAD"},
      {"C:PIC", "C:", "PIC", "", "C:PIC.BAD"},
      {"A.B.GIF", "", "A.B.GIF", ".GIF", "A.B.BAD"},
      {"DIR.X\\NAME", "DIR.X\\", "NAME", "", "DIR.X\\NAME.BAD"},  // a dot in a directory is none
      {"\\", "\\", "", "", "\\.BAD"},
      {"", "", "", "", ".BAD"},
      {"up/a:b", "up/", "a:b", "", "up/a:b.BAD"},  // a colon past the drive is part of the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char directory[64];
    ASSERT_EQ(0, take_directory_part(c.path, directory, sizeof directory));
    EXPECT_EQ(std::string(c.directory), directory);
    EXPECT_EQ(std::string(c.name), name_part(c.path));
    const char* dot = extension_dot(c.path);
    EXPECT_EQ(std::string(c.extension), dot != nullptr ? dot : "");
    char bad[64];
    ASSERT_EQ(0, make_bad_name(c.path, bad, sizeof bad));
    EXPECT_EQ(std::string(c.bad), bad);
  }
}

TEST(Names, CutsThatDoNotFitAreRefused) {
  char small[8];
  EXPECT_EQ(-1, take_directory_part("ABCDEFGH\\X", small, sizeof small));
  EXPECT_EQ(0, take_directory_part("ABCDEF\\X", small, sizeof small));
  EXPECT_EQ(-1, make_bad_name("ABCD.GIF", small, sizeof small));  // 8 characters and a zero
  EXPECT_EQ(0, make_bad_name("ABC.GIF", small, sizeof small));
  EXPECT_EQ(std::string("ABC.BAD"), small);
}

TEST(Names, UpperCasingTouchesOnlyAsciiLetters) {
  char text[] = "a-z\x81\xE4{}~PIC.gif";
  upper_in_place(text);
  EXPECT_EQ(std::string("A-Z\x81\xE4{}~PIC.GIF"), text);
  EXPECT_TRUE(same_name("Lower.GIF", "lower.gif"));
  EXPECT_FALSE(same_name("lower.gif", "lower.gi"));
  EXPECT_FALSE(same_name("\xE4.GIF", "\xC4.GIF"));  // no code page folding
}

}  // namespace
