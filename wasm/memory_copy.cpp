// memcpy as WebAssembly's memory.copy instruction (bulk memory), which the
// engine runs as the machine's own copy. It stands in for the C library's
// memcpy (a weak symbol there), which copies a word at a time, and a byte at
// a time where source and destination are not aligned alike: as the image
// data of most inputs meets the animation being written, which it all passes
// through. With that copy a merge took about a fifth longer.

#include <cstddef>

extern "C" void* memcpy(void* __restrict dest, const void* __restrict src, std::size_t n) {
  // With bulk memory the compiler makes this one memory.copy.
  __builtin_memcpy(dest, src, n);
  return dest;
}
