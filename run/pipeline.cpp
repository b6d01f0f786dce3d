// (run/pipeline.cpp)
// Placeholder until the run lands.
#include "run/pipeline.h"
Stream* open_with_retry(const char* path, const char* mode, ShareMode share) {
  return open_shared(path, mode, share);
}
Int process_file_argument(const char*, const char*) { return 0; }
Int process_file_spec(const char*, const char*) { return 0; }
