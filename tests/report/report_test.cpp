// (tests/report/report_test.cpp)
#include "report/report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/console_capture.h"
#include "tests/support/fake_timing.h"
#include "tests/support/log_channel.h"
#include "tests/support/temp_dir.h"

namespace {

// The log is opened by the tests that need one, with the verbosity they choose; the others look at
// the console alone. dir is declared first and therefore destroyed last, after the log channel
// whose file lies in it.
class Reports : public ::testing::Test {
 protected:
  void open_log(bool verbose) { log_channel.open(dir.file("log"), verbose); }
  std::string log() { return log_channel.text(); }

  TempDir dir;
  FakeTiming timing;
  LogChannel log_channel;
};

// Zeroed first, so the result is 0, which reports as a pass, and there are no flags and no junk.
// Original and new size are equal, and the plain report then has no size line.
FileRecord gif_record() {
  FileRecord record;
  std::memset(&record, 0, sizeof record);
  std::strcpy(record.name, "SUNSET.GIF");
  record.format = ImageFormat::GIF89a;
  record.width = 640;
  record.height = 480;
  record.colors = 256;
  std::strcpy(record.colors_text, "256");
  record.original_size = 1000;
  record.new_size = 1000;
  return record;
}

}  // namespace

TEST_F(Reports, ReportFileMainLineByFormatAndVerdict) {
  struct Case {
    const char* what;
    FileRecord record;
    Int disposed;  // what was done
    // Info only drops the verdict, the error number and the disposition word: the last case is a
    // failed and renamed file, yet its line ends after the dimensions and a space.
    bool info_only;
    const char* want;
  };
  FileRecord passed = gif_record();
  FileRecord failed = gif_record();
  // The console shows the code with its sign turned, here as "error 12".
  failed.result = GifNoImage;
  FileRecord jpeg = gif_record();
  std::strcpy(jpeg.name, "HARBOR.JPG");
  jpeg.format = ImageFormat::JPEG;
  // High byte 1 and low byte 2 give "JPEG 1.2". For a BMP the same field picks a name instead: 0
  // is "OS/2 1.x".
  jpeg.variant = 0x0102;
  FileRecord bmp = gif_record();
  std::strcpy(bmp.name, "LOGO.BMP");
  bmp.format = ImageFormat::BMP;
  bmp.variant = 0;
  // Built from zeros rather than from gif_record(), because a file that was not recognized has no
  // format or dimensions. Its line leaves the dimensions out altogether.
  FileRecord unknown;
  std::memset(&unknown, 0, sizeof unknown);
  std::strcpy(unknown.name, "README");
  std::strcpy(unknown.colors_text, "0");
  unknown.result = UnknownFormat;
  Case cases[] = {
      {"passed GIF", passed, 0, false, "      SUNSET.GIF:  GIF89a  640x480x256  Passed\n"},
      {"failed, kept", failed, 0, false,
       "      SUNSET.GIF:  GIF89a  640x480x256  Failed  (error 12)\n"},
      {"failed, renamed", failed, 1, false,
       "      SUNSET.GIF:  GIF89a  640x480x256  Failed  (error 12)  RENAMED!\n"},
      {"failed, deleted", failed, 2, false,
       "      SUNSET.GIF:  GIF89a  640x480x256  Failed  (error 12)  DELETED!\n"},
      // The words tell what was done: a refused rename or delete claims nothing.
      {"failed, rename refused", failed, 0, false,
       "      SUNSET.GIF:  GIF89a  640x480x256  Failed  (error 12)\n"},
      {"failed, delete refused", failed, 0, false,
       "      SUNSET.GIF:  GIF89a  640x480x256  Failed  (error 12)\n"},
      {"JPEG version", jpeg, 0, false, "      HARBOR.JPG:  JPEG 1.2  640x480x256  Passed\n"},
      {"BMP variant", bmp, 0, false, "      LOGO.BMP:  BMP (OS/2 1.x)  640x480x256  Passed\n"},
      {"unknown", unknown, 0, false, "      README:  Unknown  Failed  (error 1)\n"},
      {"info only", failed, 1, true, "      SUNSET.GIF:  GIF89a  640x480x256 \n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case holds its own copy of the record, so setting disposed here does not leak into the
    // other cases built from the same one.
    c.record.disposed = c.disposed;
    ConsoleCapture capture;
    report_file(&c.record, ReportOptions{c.info_only});
    // The whole output is compared, so an extra detail line would fail too. crlf() turns the "\n"
    // of the table into the line ends the console gets.
    EXPECT_EQ(crlf(c.want), capture.text());
  }
}

// With the log opened as not verbose, the console shows the details and the log gets just the main
// line. The flags are set in another order than the expected lines, because the order belongs to
// the report.
TEST_F(Reports, ReportFileDetailLinesAreVerboseOnlyAndInFixedOrder) {
  open_log(false);
  FileRecord record = gif_record();
  record.flags = FileFlag::Comment | FileFlag::Junk | FileFlag::NoDescription | FileFlag::GifLite |
                 FileFlag::NoGlobalColorMap | FileFlag::LocalColorMap | FileFlag::Interlaced |
                 FileFlag::JfifExtensions | FileFlag::MetadataRemoved;
  record.image_count = 3;
  // 1000 - 10 = 990, so a new size of 1004 means 14 bytes were added. The trimmed count cannot be
  // had from the two sizes, and both lines are expected.
  record.junk_bytes = 10;
  record.new_size = 1004;  // a comment was added after the cut
  ConsoleCapture capture;
  report_file(&record, ReportOptions{false});
  EXPECT_EQ(crlf("      SUNSET.GIF:  GIF89a  640x480x256  Passed\n"
                 "         Comment detected...\n"
                 "         GIFLITE compression detected...\n"
                 "         Interlaced image...\n"
                 "         No global color map...\n"
                 "         Local color map...\n"
                 "         JFIF extensions detected...\n"
                 "         Metadata removed...\n"
                 "         Junk detected in file...\n"
                 "         No description available...\n"
                 "         3 images in file...\n"
                 "         Trimmed 10 bytes of junk...\n"
                 "         Original size / new size:  1000 / 1004\n"),
            capture.text());
  EXPECT_EQ(crlf("      SUNSET.GIF:  GIF89a  640x480x256  Passed\n"), log());
}

TEST_F(Reports, InfoOnlyLeavesOutTheFlagLinesButNotTheCounts) {
  FileRecord record = gif_record();
  record.flags = FileFlag::Comment;
  record.image_count = 2;
  ConsoleCapture capture;
  report_file(&record, ReportOptions{true});
  EXPECT_EQ(crlf("      SUNSET.GIF:  GIF89a  640x480x256 \n         2 images in file...\n"),
            capture.text());
}

TEST_F(Reports, LogHeaderCarriesDateTimeAndEnvironment) {
  Stream* stream = open_shared(dir.file("header").c_str(), "at", DenyWrite);
  ASSERT_NE(nullptr, stream);
  write_log_header(stream, LogHeader{"03-07-24", "14:05:09", EnvironmentKind::DesqView});
  stream_close(stream);
  const std::string name = IntBits == 16 ? "PixVet" : "PixVet/2";
  // The names are 6 and 8 characters long, and 6 + 21 = 8 + 19, so the header is equally wide in
  // both builds.
  const std::string rule(IntBits == 16 ? 21 : 19, '\xC4');
  EXPECT_EQ(name + " 1.20 Session: 03-07-24 14:05:09 \xC3" + rule + "\xB4 OS: DESQview\r\n",
            read_file(dir.file("header")));
}

TEST_F(Reports, ANameCannotBreakOrForgeALine) {
  open_log(true);
  // A name that would write a line of its own choosing into the log.
  const char* forged = "A\n   *** ERROR: forged ***\nB.GIF";
  // A control byte is shown as ^ and the character 64 places away: line feed 10 gives J (74),
  // carriage return 13 gives M (77), and 0x7F gives ? (63).
  const std::string shown = "A^J   *** ERROR: forged ***^JB.GIF";
  // pixvet's record holds 14 characters of a name.
  FileRecord record = gif_record();
  // These nine characters fit the field, so nothing is cut and each one must show up in the
  // expected name.
  std::snprintf(record.name, sizeof record.name, "%s", "X\r\nY\x7F.GIF");
  const std::string name = "X^M^JY^?.GIF";
  ConsoleCapture capture;
  // Console and log word the same report differently: the pause note is on the console, the stars
  // are in the log. Both are checked because the name must be escaped in each.
  error_report(Severity::Error, "Can't open '%s'...retry %d", forged, 1);
  report_file(&record, ReportOptions{false});
  EXPECT_EQ(crlf("\n   ERROR: Can't open '" + shown + "'...retry 1\n   (Pausing 3 seconds)\n" +
                 "      " + name + ":  GIF89a  640x480x256  Passed\n"),
            capture.text());
  EXPECT_EQ(crlf("   *** ERROR: Can't open '" + shown + "'...retry 1 ***\n" + "      " + name +
                 ":  GIF89a  640x480x256  Passed\n"),
            log());
}

TEST_F(Reports, EveryLineIsInTheLogFileAtOnce) {
  // A run that is killed keeps what it wrote: nothing waits in the buffer.
  open_log(true);
  ConsoleCapture capture;
  const std::string file = dir.file("log");
  write_log_header(log_channel.stream(),
                   LogHeader{"03-07-24", "14:05:09", EnvironmentKind::Dos3to4});
  // The file is read by its path while the log is still open, so the text can be found only if the
  // call before it flushed the stream.
  EXPECT_NE(std::string::npos, read_file(file).find(" Session: 03-07-24 14:05:09 "));
  error_report(Severity::Warning, "%s", "careful");
  EXPECT_NE(std::string::npos, read_file(file).find("   *** WARNING: careful ***\r\n"));
  echo_message(true, "   Checking:  %s\n", "UP/*.GIF");
  EXPECT_NE(std::string::npos, read_file(file).find("   Checking:  UP/*.GIF\r\n"));
  FileRecord record = gif_record();
  record.junk_bytes = 10;
  record.new_size = 990;
  report_file(&record, ReportOptions{false});
  EXPECT_NE(std::string::npos, read_file(file).find("SUNSET.GIF:  GIF89a  640x480x256  Passed\r\n"
                                                    "         Trimmed 10 bytes of junk...\r\n"));
}

TEST_F(Reports, SizeLineOfAnUnmeasuredFileIsNoOverflow) {
  // new_size -1 (the length could not be taken) against the largest size.
  FileRecord record = gif_record();
  // INT32_MAX minus -1 does not fit 32 bits, so the report must not form that difference in a
  // 32-bit type. The line is expected to show both values as they are.
  record.original_size = INT32_MAX;
  record.new_size = -1;
  ConsoleCapture capture;
  report_file(&record, ReportOptions{false});
  EXPECT_NE(std::string::npos,
            capture.text().find("         Original size / new size:  2147483647 / -1\r\n"));
}
