// (formats/webp_decode_none.cpp)
// The WebP verifier where the program is built without libwebp (the
// Windows build): nothing is decoded, so nothing is judged, and the
// program says at start-up that DECODE_CHECK does not reach WebP files.
#include "formats/webp.h"

ResultCode decode_webp(Stream*, FileRecord*, const CheckOptions&) { return Passed; }

bool webp_data_decoded() { return false; }
