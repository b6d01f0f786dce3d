// (formats/gif.cpp)
#include "formats/gif.h"
ResultCode check_gif(Stream*, FileRecord*, bool) { return Passed; }
