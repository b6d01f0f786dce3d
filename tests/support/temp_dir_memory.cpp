// (tests/support/temp_dir_memory.cpp)
// The scratch directories and whole-file helpers of temp_dir.h on the
// in-memory volume, for the tests that run on the in-memory form: what a
// test writes and what the program leaves are on the volume. A file the
// volume does not have is read from the disk, so that fixtures in the
// source tree still reach a test.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/memory_volume.h"
#include "tests/support/temp_dir.h"

namespace {

std::uint32_t scratch_count = 0;

}  // namespace

TempDir::TempDir() {
  path_ = "/tmp/pixvet-" + std::to_string(++scratch_count);
  if (!memory_volume::make_directories(path_)) throw std::runtime_error("no scratch directory");
}

TempDir::~TempDir() { memory_volume::remove(path_); }

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void write_file(const std::string& path, const std::string& bytes) {
  if (!memory_volume::write(path, bytes)) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::string bytes;
  if (memory_volume::read(path, &bytes)) return bytes;
  if (memory_volume::exists(path)) return "";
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

bool file_exists(const std::string& path) { return memory_volume::exists(path); }

void make_directory(const std::string& path) {
  if (!memory_volume::make_directories(path)) throw std::runtime_error("mkdir " + path);
}

void remove_path(const std::string& path) { memory_volume::remove(path); }

void make_read_only(const std::string& path) {
  if (!memory_volume::set_read_only(path, true)) throw std::runtime_error("chmod " + path);
}

ScopedDirectory::ScopedDirectory(const std::string& path) {
  previous_ = memory_volume::current_directory();
  if (!memory_volume::change_directory(path)) throw std::runtime_error("chdir " + path);
}

ScopedDirectory::~ScopedDirectory() {
  if (!memory_volume::change_directory(previous_)) std::abort();
}

std::vector<std::string> names_in(const std::string& directory) {
  return memory_volume::names(directory);
}
