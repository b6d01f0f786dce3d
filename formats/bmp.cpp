// (formats/bmp.cpp)
#include "formats/bmp.h"
ResultCode check_bmp(Stream*, FileRecord*) { return Passed; }
