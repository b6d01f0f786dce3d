// (formats/jpeg.cpp)
#include "formats/jpeg.h"
ResultCode check_jpeg(Stream*, FileRecord*, bool) { return Passed; }
UInt read_be16(Stream*, ResultCode*) { return 0; }
