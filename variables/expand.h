// (variables/expand.h)
// @-variable expansion for comment templates, information formats and the
// old text of a description entry.
#ifndef PIXVET_VARIABLES_EXPAND_H_
#define PIXVET_VARIABLES_EXPAND_H_

#include <cstdint>

#include "vocabulary/record.h"

const Int ExpandedTextMax = 4095;  // what an expansion may produce

// What @-variables name besides the file's own record.
struct VariableValues {
  const char* board_name;  // BOARD_NAME
  const char* sysop_name;  // SYSOP_NAME
  const char* run_date;    // "03-07-96"
  const char* run_time;    // "14:05:09"
  char* work_buffer;       // DiskBufferSize bytes the expansion is built in
  bool sauce;              // SAUCE: the @SAUCE_...@ names are variables
};

// Expands the @-variables of text in place, for record; size is the room of
// the caller's buffer. Output that would exceed 4095 characters, or the
// buffer, leaves text unchanged with a warning. Returns text.
char* expand_variables(const VariableValues& values, const FileRecord* record, char* text,
                       std::int32_t size);

#endif  // PIXVET_VARIABLES_EXPAND_H_
