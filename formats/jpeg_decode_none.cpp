// (formats/jpeg_decode_none.cpp)
// The JPEG verifier where the program is built without libjpeg (a Windows
// build configured without libjpeg's source): nothing is decoded, so nothing
// is judged, and the program says at start-up that DECODE_CHECK does not
// reach JPEG files.
#include "formats/jpeg.h"

ResultCode decode_jpeg(Stream*, FileRecord*, const CheckOptions&) { return Passed; }

bool jpeg_data_decoded() { return false; }
