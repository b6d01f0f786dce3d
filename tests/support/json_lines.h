// (tests/support/json_lines.h)
// A JSON log read back by a real JSON parser (Python's json module).
#ifndef PIXVET_TESTS_SUPPORT_JSON_LINES_H_
#define PIXVET_TESTS_SUPPORT_JSON_LINES_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// One object of the log: each key with its value as tests/support/json_lines.py
// shows it (strings as the hex of their code page 437 bytes).
typedef std::map<std::string, std::string> JsonObject;

struct JsonLines {
  bool parsed = false;  // every line was one JSON object
  std::string error;    // the parser's complaint otherwise
  std::vector<JsonObject> objects;
  std::vector<std::vector<std::string>> keys;  // each object's keys in written order
};

JsonLines read_json_lines(const std::string& path);

// A test that reads a JSON log back: a Windows test process cannot start
// Python, so those run on Linux only (the writer is the same code there).
#ifdef _WIN32
#define SKIP_WITHOUT_JSON_READER() \
  GTEST_SKIP() << "the JSON is read back by Python, which a Windows process cannot start"
#else
#define SKIP_WITHOUT_JSON_READER() static_cast<void>(0)
#endif

// The hex form in which a string value comes back.
std::string hex_of(const std::string& bytes);
// The text that a string value came back as.
std::string text_of(const std::string& hex);

#endif  // PIXVET_TESTS_SUPPORT_JSON_LINES_H_
