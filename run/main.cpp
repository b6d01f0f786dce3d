// (run/main.cpp)
// The program's entry: the whole run is run_program; the process ends here.
#include "platform/platform.h"
#include "run/lifecycle.h"

int main(int argc, char** argv) { exit_program(run_program(argc, program_arguments(argc, argv))); }
