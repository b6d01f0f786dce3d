// (platform/os2/memory_os2.cpp)
// OS/2 form of the memory services, in pixvet2 only: the heap grows as needed.
#include "platform/host.h"
#include "platform/platform.h"

void* allocate_block(std::int32_t size) { return host::allocate_block(size); }

void release_block(void* block) { host::release_block(block); }
