// (tests/run/json_log_test.cpp)
// Whole runs with JSON_LOG: every line read back by a real JSON parser and
// held against what the console said; a log that cannot be opened; and a
// run without the keyword.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/run/run_harness.h"
#include "tests/support/fake_timing.h"
#include "tests/support/image_builders.h"
#include "tests/support/json_lines.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const ExampleFiles[] = {"pixvet.cfg", "gif.tpl", "jpeg.tpl", "png.tpl", "files.bbs"};
const char* const ExampleUploads[] = {"ARTPACK.GIF", "CHART.PNG",   "HARBOR.JPG", "LOGO.BMP",
                                      "PADDED.GIF",  "PARTIAL.JPG", "README.TXT", "SUNSET.GIF",
                                      "TIDES.PNG",   "WELCOME.ANS"};

std::string upper(std::string text) {
  for (char& c : text) c = char(toupper(c));
  return text;
}

class JsonLog : public ::testing::Test {
 protected:
  JsonLog() : here_(dir.path()) {}

  // The bundled sample area, as shipped, in folder of the test directory;
  // without its JSON_LOG line unless json.
  void copy_examples(const std::string& folder, bool json) {
    const std::string to = dir.file(folder);
    make_directory(to);
    make_directory(to + "/upload");
    for (const char* name : ExampleFiles) {
      write_file(to + "/" + name, read_file(std::string(PIXVET_SOURCE_DIR "/examples/") + name));
    }
    for (const char* name : ExampleUploads) {
      write_file(to + "/upload/" + name,
                 read_file(std::string(PIXVET_SOURCE_DIR "/examples/upload/") + name));
    }
    std::string config = read_file(to + "/pixvet.cfg");
    const std::size_t line = config.find("\nJSON_LOG ");
    ASSERT_NE(std::string::npos, line);
    if (!json) config.erase(line + 1, config.find('\n', line + 1) - line);
    write_file(to + "/pixvet.cfg", config);
  }
  RunResult run_examples(const std::string& folder) {
    ScopedDirectory in(dir.file(folder));
    return run_in_process({"-Cpixvet.cfg", "-Fupload/*.*", "-Dfiles.bbs", "-Q"});
  }

  TempDir dir;
  FakeTiming timing;

 private:
  ScopedDirectory here_;
};

}  // namespace

TEST_F(JsonLog, EveryLineParsesAndCarriesWhatTheConsoleSaid) {
  SKIP_WITHOUT_JSON_READER();
  copy_examples("board", true);
  RunResult run = run_examples("board");
  ASSERT_EQ(1, run.code);  // PARTIAL.JPG fails
  JsonLines lines = read_json_lines(dir.file("board/PIXVET.JSN"));
  ASSERT_TRUE(lines.parsed) << lines.error;
  ASSERT_EQ(std::size(ExampleUploads) + 1, lines.objects.size());

  for (std::size_t i = 0; i + 1 < lines.objects.size(); ++i) {
    const JsonObject& o = lines.objects[i];
    const std::string name = text_of(o.at("name"));
    SCOPED_TRACE(name);
    EXPECT_EQ("file", text_of(o.at("type")));
    EXPECT_EQ("UPLOAD/" + name, text_of(o.at("path")));
    // The console's main line, rebuilt from the JSON alone.
    const std::string format = text_of(o.at("format"));
    std::string line = "      " + upper(name) + ":  " + format + " ";
    const std::string variant = text_of(o.at("variant"));
    if (format == "JPEG") line += variant + " ";
    if (format == "BMP") line += "(" + variant + ") ";
    if (format != "Unknown") {
      line += " " + o.at("width") + "x" + o.at("height") + "x" + text_of(o.at("colors_text")) + " ";
    }
    if (o.at("result") == "0") {
      line += " Passed\n";
    } else {
      line += " Failed  (error " + o.at("result") + ")";
      line += text_of(o.at("disposition")) == "renamed" ? "  RENAMED!\n" : "\n";
    }
    EXPECT_NE(std::string::npos, run.console.find(line)) << line;
    const bool trimmed = o.at("junk_bytes") != "0";
    EXPECT_EQ(trimmed,
              run.console.find("Trimmed " + o.at("junk_bytes") + " bytes of junk...\n" +
                               "         Original size / new size:  " + o.at("original_size") +
                               " / " + o.at("new_size")) != std::string::npos);
  }

  // What the sample area holds, as the console and the files show it.
  auto object_of = [&lines](const std::string& name) {
    for (const JsonObject& o : lines.objects) {
      if (o.count("name") != 0 && text_of(o.at("name")) == name) return o;
    }
    return JsonObject{};
  };
  const JsonObject sunset = object_of("SUNSET.GIF");
  ASSERT_FALSE(sunset.empty());
  EXPECT_EQ(hex_of("comment"), sunset.at("flags"));
  EXPECT_EQ("true", sunset.at("comment_extracted"));  // the comment log has it
  EXPECT_EQ("true", sunset.at("comment_stripped"));   // GIF_STRIP_CMT, then the template
  EXPECT_EQ("true", sunset.at("comment_inserted"));
  EXPECT_EQ("true", sunset.at("description_updated"));
  const JsonObject partial = object_of("PARTIAL.JPG");
  ASSERT_FALSE(partial.empty());
  EXPECT_EQ("3", partial.at("result"));
  EXPECT_EQ("premature end of file", text_of(partial.at("result_text")));
  EXPECT_EQ("renamed", text_of(partial.at("disposition")));
  EXPECT_EQ("PARTIAL.BAD", text_of(partial.at("renamed_to")));
  EXPECT_TRUE(file_exists(dir.file("board/upload/PARTIAL.BAD")));
  EXPECT_EQ("false", partial.at("comment_inserted"));  // a failed file gets no comment
  const JsonObject logo = object_of("LOGO.BMP");
  ASSERT_FALSE(logo.empty());
  EXPECT_EQ("false", logo.at("comment_inserted"));  // a BMP has no place for one
  const JsonObject readme = object_of("README.TXT");
  ASSERT_FALSE(readme.empty());
  EXPECT_EQ("false", readme.at("description_updated"));  // no information for unknown files

  const JsonObject& end = lines.objects.back();
  EXPECT_EQ("run", text_of(end.at("type")));
  EXPECT_EQ(std::to_string(run.code), end.at("exit_code"));
  EXPECT_NE(std::string::npos, run.console.find("   Total files:       " + end.at("total") +
                                                "\n      Passed:         " + end.at("passed") +
                                                "\n      Failed:         " + end.at("failed") +
                                                "\n      Unknown files:  " + end.at("unknown")));
  EXPECT_TRUE(std::regex_match(text_of(end.at("start")),
                               std::regex("2024-03-07T14:05:09[+-][0-9][0-9]:[0-5][0-9]")))
      << text_of(end.at("start"));
  EXPECT_EQ(text_of(end.at("start")), text_of(end.at("end")));  // the fake clock stands still

  // Appended like the log: a second run adds its lines after the first's.
  run_examples("board");
  JsonLines again = read_json_lines(dir.file("board/PIXVET.JSN"));
  ASSERT_TRUE(again.parsed) << again.error;
  EXPECT_EQ(2 * lines.objects.size(), again.objects.size());
}

TEST_F(JsonLog, DeletedAndUnknownFilesAndStartUpFailuresAreTold) {
  SKIP_WITHOUT_JSON_READER();
  make_directory(dir.file("up"));
  write_file(dir.file("up/a.txt"), "hello");
  write_file(dir.file("up/b.gif"), sound_gif().data);
  // In the upload area itself: the board's own file, never taken for an
  // upload (and then deleted as an unknown one).
  write_file(dir.file("pixvet.cfg"), "FAIL_UNKNOWN Y\nDISPOSITION delete\nJSON_LOG up/out.jsn\n");
  RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
  ASSERT_EQ(1, run.code);
  ASSERT_NE(std::string::npos,
            run.console.find("      A.TXT:  Unknown  Failed  (error 1)  DELETED!"));
  // A template that cannot be opened ends the run after the JSON log opened.
  write_file(dir.file("pixvet.cfg"), "JSON_LOG up/out.jsn\nGIF_CMT_TPL missing.tpl\n");
  RunResult failed = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
  ASSERT_EQ(162, failed.code);

  JsonLines lines = read_json_lines(dir.file("up/OUT.JSN"));
  ASSERT_TRUE(lines.parsed) << lines.error;
  ASSERT_EQ(4u, lines.objects.size());
  const JsonObject& a = lines.objects[0];
  EXPECT_EQ("a.txt", text_of(a.at("name")));  // as on disk
  EXPECT_EQ("Unknown", text_of(a.at("format")));
  EXPECT_EQ("1", a.at("result"));
  EXPECT_EQ("format not recognised", text_of(a.at("result_text")));
  EXPECT_EQ("deleted", text_of(a.at("disposition")));
  EXPECT_EQ("null", a.at("renamed_to"));
  EXPECT_FALSE(file_exists(dir.file("up/a.txt")));
  EXPECT_EQ("b.gif", text_of(lines.objects[1].at("name")));
  EXPECT_EQ("none", text_of(lines.objects[1].at("disposition")));
  const JsonObject& first_run = lines.objects[2];
  EXPECT_EQ("2", first_run.at("total"));
  EXPECT_EQ("1", first_run.at("failed"));
  EXPECT_EQ("1", first_run.at("exit_code"));
  const JsonObject& second_run = lines.objects[3];
  EXPECT_EQ("run", text_of(second_run.at("type")));
  EXPECT_EQ("0", second_run.at("total"));
  EXPECT_EQ("162", second_run.at("exit_code"));
}

// A run that ends before the JSON log's turn in the start-up still tells
// the board's tools how it ended.
TEST_F(JsonLog, ARunEndedByALogThatCannotBeOpenedLeavesItsRunObject) {
  SKIP_WITHOUT_JSON_READER();
  make_directory(dir.file("up"));
  make_directory(dir.file("folder"));  // no file to append to
  const struct {
    const char* keyword;
    int code;
  } cases[] = {{"LOG_FILE", 111}, {"CMT_LOG_FILE", 161}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    write_file(dir.file("pixvet.cfg"), std::string(c.keyword) + " folder\nJSON_LOG out.jsn\n");
    RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
    EXPECT_EQ(c.code, run.code);
  }
  JsonLines lines = read_json_lines(dir.file("OUT.JSN"));
  ASSERT_TRUE(lines.parsed) << lines.error;
  ASSERT_EQ(2u, lines.objects.size());
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ("run", text_of(lines.objects[i].at("type")));
    EXPECT_EQ("0", lines.objects[i].at("total"));
    EXPECT_EQ(std::to_string(cases[i].code), lines.objects[i].at("exit_code"));
  }
}

namespace {

#ifdef _WIN32
// The "\\?\" form of folder/name, which the wide calls take as it stands.
std::wstring named_path(const std::string& folder, const std::string& name) {
  std::wstring path =
      L"\\\\?\\" +
      std::filesystem::absolute(std::filesystem::u8path(folder)).lexically_normal().wstring() +
      L"\\" + std::filesystem::u8path(name).wstring();
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}
#endif

// Makes a file under a name that Windows' own calls would turn into a
// device or another name.
void write_named(const std::string& folder, const std::string& name, const std::string& bytes) {
#ifdef _WIN32
  HANDLE file = CreateFileW(named_path(folder, name).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << name;
  DWORD written = 0;
  EXPECT_NE(0, WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr));
  CloseHandle(file);
#else
  write_file(folder + "/" + name, bytes);
#endif
}

// Removes what write_named made, in the same way: the folder's cleanup
// would take such a name for a device.
void remove_named(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  DeleteFileW(named_path(folder, name).c_str());
#else
  std::remove((folder + "/" + name).c_str());
#endif
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

// Names beyond ASCII reach the console, the log and the JSON log whole in
// both forms; a name the system cannot open (Windows: a device word, a
// trailing dot or blank) is told once and counted as not checked.
TEST_F(JsonLog, NamesOfEveryScriptAreCheckedAndThoseNoneCanOpenAreTold) {
  const struct {
    const char* what;
    const char* name;
    bool opens_on_windows;
  } cases[] = {
      {"Cyrillic", "\xD0\x94\xD0\xBE\xD0\xBC.gif", true},  // fits 8.3 in bytes, for pixvet too
      {"CJK", "\xE5\x9B\xBE\xE7\x89\x87.gif", true},       // 图片
      {"combining mark", "Cafe\xCC\x81.gif", true},
      {"device word", "CON.GIF", false},
      {"device word with another extension", "NUL.JPG", false},
      {"numbered device", "COM1.BMP", false},
      {"device word in lower case", "aux.png", false},
      {"trailing dot", "dot.", false},
      {"trailing blank", "blank ", false},
  };
  make_directory(dir.file("up"));
  std::size_t unopenable = 0;
  for (const auto& c : cases) {
    write_named(dir.file("up"), c.name, sound_gif().data);
    if (!c.opens_on_windows) ++unopenable;
  }
#ifndef _WIN32
  unopenable = 0;  // every name is one more file here
#endif
  write_file(dir.file("pixvet.cfg"), "JSON_LOG out.jsn\nLOG_FILE board.log\n");
  RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
  EXPECT_EQ(0, run.code);
  const std::string log = read_file(dir.file("BOARD.LOG"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool opens = unopenable == 0 || c.opens_on_windows;
    const std::string reported = "      " + ascii_upper(c.name) + ":  GIF89a  ";
    const std::string told = "WARNING: File 'UP/" + std::string(c.name) +
                             "' has a name this system cannot open...not checked";
    EXPECT_EQ(opens, run.console.find(reported) != std::string::npos) << run.console;
    EXPECT_EQ(opens ? 0u : 1u, count_of(run.console, told)) << run.console;
    EXPECT_EQ(opens ? 0u : 1u, count_of(log, told));
  }
  EXPECT_NE(std::string::npos, run.console.find("   Total files:       9\n"));
  if (unopenable != 0) {
    EXPECT_NE(std::string::npos,
              run.console.find("      Not checked:    " + std::to_string(unopenable) + "\n"));
  } else {
    EXPECT_EQ(std::string::npos, run.console.find("Not checked"));
  }
#ifndef _WIN32  // the JSON is read back by Python
  JsonLines lines = read_json_lines(dir.file("OUT.JSN"));
  ASSERT_TRUE(lines.parsed) << lines.error;
  std::vector<std::string> names;
  for (const JsonObject& o : lines.objects) {
    if (text_of(o.at("type")) == "file") names.push_back(text_of(o.at("name")));
  }
  for (const auto& c : cases) {
    EXPECT_EQ(1, std::count(names.begin(), names.end(), std::string(c.name))) << c.what;
  }
#endif
  for (const auto& c : cases) remove_named(dir.file("up"), c.name);
}

TEST_F(JsonLog, ANameThatCannotBeOpenedWarnsOnceAndTheRunGoesOnUnchanged) {
  struct Case {
    const char* what;
    const char* value;  // of JSON_LOG
    const char* shown;  // upper-cased, as the warning names it
  } cases[] = {
      {"a directory", "adir", "ADIR"},
      {"a read-only file", "ro.jsn", "RO.JSN"},
      {"a path in a missing folder", "nowhere/out.jsn", "NOWHERE/OUT.JSN"},
  };
  make_directory(dir.file("ADIR"));
  write_file(dir.file("RO.JSN"), "");
  ASSERT_EQ(0, chmod(dir.file("RO.JSN").c_str(), 0444));
  auto run_with = [this](const std::string& config) {
    make_directory(dir.file("up"));
    write_file(dir.file("up/a.gif"), sound_gif().data + "junk");
    write_file(dir.file("up/b.txt"), "hello");
    write_file(dir.file("pixvet.cfg"), "LOG_FILE pixvet.log\nFAIL_UNKNOWN Y\n" + config);
    std::remove(dir.file("PIXVET.LOG").c_str());
    RunResult run = run_in_process({"-Cpixvet.cfg", "-Fup/*.*", "-Q"});
    run.raw = read_file(dir.file("PIXVET.LOG"));  // the log, kept beside the console
    std::remove(dir.file("up/a.gif").c_str());
    std::remove(dir.file("up/b.txt").c_str());
    return run;
  };
  const RunResult baseline = run_with("");
  const std::size_t banner_end = baseline.console.find("\n", 1) + 1;
  const std::size_t header_end = baseline.raw.find("\r\n") + 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    timing.pauses.clear();
    RunResult run = run_with(std::string("JSON_LOG ") + c.value + "\n");
    const std::string warning =
        std::string("Can't open/lock JSON log file '") + c.shown + "'...no JSON log this run";
    EXPECT_EQ(baseline.code, run.code);
    EXPECT_EQ(baseline.console.substr(0, banner_end) + "\n   WARNING: " + warning +
                  "\n   (Pausing 3 seconds)\n" + baseline.console.substr(banner_end),
              run.console);
    EXPECT_EQ(baseline.raw.substr(0, header_end) + "   *** WARNING: " + warning + " ***\r\n" +
                  baseline.raw.substr(header_end),
              run.raw);
    EXPECT_EQ(1u, timing.pauses.size());  // told once, no retries
  }
  EXPECT_EQ((std::vector<std::string>{"ADIR", "PIXVET.LOG", "RO.JSN", "pixvet.cfg", "up"}),
            names_in(dir.path()));
  EXPECT_EQ("", read_file(dir.file("RO.JSN")));
  EXPECT_TRUE(names_in(dir.file("ADIR")).empty());
}

TEST_F(JsonLog, WithoutTheKeywordEveryOutputIsAsWithoutTheFeature) {
  copy_examples("with", true);
  copy_examples("without", false);
  RunResult with = run_examples("with");
  RunResult without = run_examples("without");
  EXPECT_EQ(without.code, with.code);
  EXPECT_EQ(without.raw, with.raw);
  std::vector<std::string> written = names_in(dir.file("with"));
  written.erase(std::remove(written.begin(), written.end(), "PIXVET.JSN"), written.end());
  EXPECT_EQ(names_in(dir.file("without")), written);
  for (const std::string& name : names_in(dir.file("without"))) {
    if (name == "upload" || name == "pixvet.cfg") continue;  // the configurations differ
    SCOPED_TRACE(name);
    EXPECT_EQ(read_file(dir.file("without/" + name)), read_file(dir.file("with/" + name)));
  }
  EXPECT_EQ(names_in(dir.file("without/upload")), names_in(dir.file("with/upload")));
  for (const std::string& name : names_in(dir.file("without/upload"))) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_file(dir.file("without/upload/" + name)),
              read_file(dir.file("with/upload/" + name)));
  }
}

TEST(RealProgramJsonLog, TimesAreLocalWithTheirOffset) {
  SKIP_WITHOUT_JSON_READER();
  TempDir dir;
  make_directory(dir.file("up"));
  write_file(dir.file("up/a.txt"), "hello");
  write_file(dir.file("pixvet.cfg"), "JSON_LOG out.jsn\nERROR_PAUSE 0\n");
  RunResult run = run_real_program({"-Cpixvet.cfg", "-Fup/*.*"}, dir.path());
  ASSERT_EQ(0, run.code);
  JsonLines lines = read_json_lines(dir.file("OUT.JSN"));
  ASSERT_TRUE(lines.parsed) << lines.error;
  ASSERT_EQ(2u, lines.objects.size());
  const std::regex iso(
      "[0-9]{4}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9][+-][0-9][0-9]:"
      "[0-5][0-9]");
  EXPECT_TRUE(std::regex_match(text_of(lines.objects[1].at("start")), iso));
  EXPECT_TRUE(std::regex_match(text_of(lines.objects[1].at("end")), iso));
  EXPECT_LE(text_of(lines.objects[1].at("start")), text_of(lines.objects[1].at("end")));
}
