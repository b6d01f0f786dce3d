// (platform/dos/memory_dos.cpp)
// DOS form of the memory services, in pixvet only: no block beyond the one
// data segment. The POSIX form does the work.
#include "platform/host.h"
#include "platform/platform.h"

// Every block comes from the program's one 64 KB data segment.
const std::int32_t LargestBlock = 0xFFF0;

void* allocate_block(std::int32_t size) {
  if (size > LargestBlock) return nullptr;
  return host::allocate_block(size);
}

void release_block(void* block) { host::release_block(block); }
