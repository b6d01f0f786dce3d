// (tests/support/temp_dir.h)
// A scratch directory per test, and whole-file helpers.
#ifndef PIXVET_TESTS_SUPPORT_TEMP_DIR_H_
#define PIXVET_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();   // a fresh directory under $TMPDIR or /tmp
  ~TempDir();  // removes it with everything in it
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name ("\\" on Windows)
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);  // "" when missing
// A log without its first line, the header line of the run; "" when missing.
std::string read_log_after_header(const std::string& path);
bool file_exists(const std::string& path);
void make_directory(const std::string& path);
// Removes the file, or the directory with everything in it.
void remove_path(const std::string& path);
// Takes the file's write permission away, as a read-only medium would.
void make_read_only(const std::string& path);
// The names in directory, dot-files too, sorted.
std::vector<std::string> names_in(const std::string& directory);

// Changes the current directory for its lifetime.
class ScopedDirectory {
 public:
  explicit ScopedDirectory(const std::string& path);
  ~ScopedDirectory();

 private:
  std::string previous_;
};

#endif  // PIXVET_TESTS_SUPPORT_TEMP_DIR_H_
