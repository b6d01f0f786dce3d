// (run/run_state.cpp)
// The one process-wide state of a run.
#include "run/run_state.h"

RunState run_state;
