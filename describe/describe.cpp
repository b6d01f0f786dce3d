// (describe/describe.cpp)
// Placeholder until the description update lands.
#include "describe/describe.h"
Int update_description(const char*, FileRecord*) { return 0; }
Int rewrite_entry(Stream*, Stream*, FileRecord*) { return 0; }
LineKind classify_line(const char*) { return Other; }
char* split_extension(char*) { return nullptr; }
