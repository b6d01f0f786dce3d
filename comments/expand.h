// (comments/expand.h)
// @-variable expansion and the comment templates loaded at start-up.
#ifndef PIXVET_COMMENTS_EXPAND_H_
#define PIXVET_COMMENTS_EXPAND_H_

#include <cstdint>

#include "vocabulary/record.h"

const Int ExpandedTextMax = 4095;  // what an expansion may produce

// Expands the @-variables of text in place, for record; size is the room of
// the caller's buffer. Output that would exceed 4095 characters, or the
// buffer, leaves text unchanged with a warning. Returns text.
char* expand_variables(const FileRecord* record, char* text, std::int32_t size);

// Loads the GIF and JPEG comment templates when configured; 0, or the exit
// code 110 (no memory, or a template file unreadable) or 162.
Int load_comment_templates();

// The board's and the operator's names for @BOARDNAME@ and @SYSOPNAME@.
const char* board_name();
const char* sysop_name();

#endif  // PIXVET_COMMENTS_EXPAND_H_
