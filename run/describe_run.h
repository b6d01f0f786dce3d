// (run/describe_run.h)
// --describe: a one-line description of each file on standard output.
#ifndef PIXVET_RUN_DESCRIBE_RUN_H_
#define PIXVET_RUN_DESCRIBE_RUN_H_

#include "platform/target.h"

// The run of "[-Cconfig] --describe FILE...", --describe at argv[at]: for
// each file one line on standard output, its information format expanded
// or why it failed; the console report goes to standard error. Reads the
// configuration (-C, else PIXVET.CFG beside the program) and writes no
// file. Returns GOOD_ERRLEV when every file passed, else FAIL_ERRLEV, or
// the exit code of a start-up failure (99 without a file).
Int describe_run(int argc, char** argv, int at);

#endif  // PIXVET_RUN_DESCRIBE_RUN_H_
