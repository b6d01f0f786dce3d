// (run/contexts.h)
// What each logic room applies, taken from the run state at the moment of
// the call: the settings may change during a run (read-only media).
#ifndef PIXVET_RUN_CONTEXTS_H_
#define PIXVET_RUN_CONTEXTS_H_

#include "variables/expand.h"

// The board's and the operator's names, the run's date and time, and the
// disk buffer to expand in.
VariableValues variable_values();

#endif  // PIXVET_RUN_CONTEXTS_H_
