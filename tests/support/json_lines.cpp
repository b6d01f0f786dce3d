// (tests/support/json_lines.cpp)
#include "tests/support/json_lines.h"

#include <cstdio>

#include "tests/support/temp_dir.h"

JsonLines read_json_lines(const std::string& path) {
  JsonLines lines;
  const std::string errors = path + ".parser-errors";
  const std::string command = "python3 '" PIXVET_SOURCE_DIR "/tests/support/json_lines.py' '" +
                              path + "' 2>'" + errors + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    lines.error = "cannot start python3";
    return lines;
  }
  std::string out;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  int status = pclose(pipe);
  lines.error = read_file(errors);
  std::remove(errors.c_str());
  if (status != 0) {
    if (lines.error.empty()) lines.error = "the parser ended with " + std::to_string(status);
    return lines;
  }
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    JsonObject object;
    std::vector<std::string> keys;
    size_t field = start;
    while (field < end) {
      size_t tab = out.find('\t', field);
      if (tab == std::string::npos || tab > end) tab = end;
      std::string pair = out.substr(field, tab - field);
      size_t equals = pair.find('=');
      keys.push_back(pair.substr(0, equals));
      object[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
      field = tab + 1;
    }
    lines.objects.push_back(object);
    lines.keys.push_back(keys);
    start = end + 1;
  }
  lines.parsed = true;
  return lines;
}

std::string text_of(const std::string& hex) {
  std::string text;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    text += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return text;
}

std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}
