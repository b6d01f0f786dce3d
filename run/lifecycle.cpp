// (run/lifecycle.cpp)
// Placeholder: banner and usage until the run lands.
#include "run/lifecycle.h"
#include "platform/platform.h"
#include "run/run_state.h"

Int run_program(int, char**) {
  stream_printf(console(), BannerFormat, VersionText, VersionSuffix);
  return ExitUsage;
}
Int start_up(const char*, const char*) { return 0; }
Int finish_run(Int code) { return code; }
Int change_to_directory_of(const char*) { return 0; }
