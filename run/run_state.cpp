// (run/run_state.cpp)
// The one process-wide state of a run.
#include "run/run_state.h"

RunState run_state;

void release_templates() {
  for (char*& block : run_state.templates) {
    if (block != nullptr) release_block(block);
    block = nullptr;
  }
}
