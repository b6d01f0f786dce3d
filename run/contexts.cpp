// (run/contexts.cpp)
// The contexts of the logic rooms, built from the run state in one place.
#include "run/contexts.h"

#include "run/run_state.h"

VariableValues variable_values() {
  VariableValues values;
  values.board_name = run_state.settings.board_name;
  values.sysop_name = run_state.settings.sysop_name;
  values.run_date = run_state.run_date;
  values.run_time = run_state.run_time;
  values.work_buffer = run_state.disk_buffer;
  return values;
}
