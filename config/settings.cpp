// (config/settings.cpp)
// Placeholder until the configuration reader lands.
#include "config/settings.h"
Int read_configuration(const char*) { return 0; }
void trim_blanks(char*) {}
Int parse_min_res(const char*, MinResolution*) { return -1; }
