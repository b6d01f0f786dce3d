// (tests/robust/killable.cpp)
// The real program with one addition for the kill sweep: with PIXVET_KILL_AT=N
// in its environment it kills itself with SIGKILL, so that nothing is
// flushed, closed or cleaned up, just before its Nth file operation; with
// PIXVET_COUNT_TO=path it writes how many file operations it made to path
// when it exits.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "run/lifecycle.h"

namespace {

class KillAt : public FileFaults {
 public:
  Int before(FileOperation) override {
    if (++calls == at) kill(getpid(), SIGKILL);
    return 0;
  }

  long at = 0;  // 0: never
  long calls = 0;
};

KillAt seam;
const char* count_path = nullptr;

void write_count() {
  FILE* out = std::fopen(count_path, "w");
  if (out == nullptr) return;
  std::fprintf(out, "%ld\n", seam.calls);
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  const char* at = std::getenv("PIXVET_KILL_AT");
  if (at != nullptr) seam.at = std::atol(at);
  count_path = std::getenv("PIXVET_COUNT_TO");
  if (count_path != nullptr) std::atexit(write_count);
  replace_file_faults(&seam);
  exit_program(run_program(argc, argv));
}
