// (tests/support/temp_dir.cpp)
// Scratch directories and whole-file helpers for the tests.
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
#ifdef _WIN32
  std::string root = base != nullptr ? base : std::filesystem::temp_directory_path().string();
#else
  std::string root = base != nullptr ? base : "/tmp";
#endif
  // A fresh name, made here rather than by mkdtemp, which Windows lacks.
  std::random_device seed;
  std::mt19937_64 draw((std::uint64_t(seed()) << 32) ^ seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "pixvet-%012llx",
                  (unsigned long long)(draw() & 0xFFFFFFFFFFFFULL));
#ifdef _WIN32
    // As the system spells it, so that it compares equal to the current
    // directory the system reports.
    std::string path = std::filesystem::path(root + "\\" + name).lexically_normal().string();
#else
    std::string path = root + "/" + name;
#endif
    std::error_code error;
    if (std::filesystem::create_directory(path, error) && !error) {
      path_ = path;
      return;
    }
  }
  throw std::runtime_error("no scratch directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files and directories made by tests must not stop the cleanup.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

#ifdef _WIN32
std::string TempDir::file(const std::string& name) const { return path_ + "\\" + name; }
#else
std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }
#endif

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string read_log_after_header(const std::string& path) {
  const std::string log = read_file(path);
  const std::size_t first_line_end = log.find("\r\n");
  return first_line_end == std::string::npos ? log : log.substr(first_line_end + 2);
}

bool file_exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

void make_directory(const std::string& path) { std::filesystem::create_directories(path); }

void make_read_only(const std::string& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

void remove_path(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

ScopedDirectory::ScopedDirectory(const std::string& path) {
  previous_ = std::filesystem::current_path().string();
  std::error_code error;
  std::filesystem::current_path(path, error);
  if (error) throw std::runtime_error("chdir " + path);
}

ScopedDirectory::~ScopedDirectory() {
  std::error_code error;
  std::filesystem::current_path(previous_, error);
  if (error) std::abort();
}

std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
