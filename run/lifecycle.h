// (run/lifecycle.h)
// The run from command line to exit code: switches, start-up, closing.
#ifndef PIXVET_RUN_LIFECYCLE_H_
#define PIXVET_RUN_LIFECYCLE_H_

#include <cstdint>

#include "platform/target.h"
#include "vocabulary/files.h"

// A whole run; returns the exit code. argv[0] is the program's own path.
Int run_program(int argc, char** argv);

// Sets up the run state; 0, or the exit code to end with.
Int start_up(const char* program_path, const char* config_path);

// The first steps of start_up: the environment, the start and program
// directories, the configuration and the run's date and time. 0, or the
// exit code to end with.
Int take_configuration(const char* program_path, const char* config_path);

// The run's disk buffer; 0, or 110 reported.
Int take_disk_buffer();

// Closes everything and prints the closing line; returns the final code.
Int finish_run(Int code);

#endif  // PIXVET_RUN_LIFECYCLE_H_
