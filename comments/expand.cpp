// (comments/expand.cpp)
// Placeholder until the comment features land.
#include "comments/expand.h"
char* expand_variables(const FileRecord*, char* text, std::int32_t) { return text; }
Int load_comment_templates() { return 0; }
const char* board_name() { return ""; }
const char* sysop_name() { return ""; }
