// The heap model behind safeAlloc.
#include "screen/memory.h"

#include <cstdlib>

namespace nib {

namespace {
// What a large DOS conventional-memory heap would report; always enough for both programs.
constexpr std::size_t DefaultLargestBlock = 600000;
constexpr std::size_t DefaultFree = 600000;
std::size_t largestBlock = DefaultLargestBlock;  // narrowed only by tests
std::size_t freeBytes = DefaultFree;
}  // namespace

void* safeAlloc(std::uint16_t size) {
  if (size > largestBlock) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void safeFree(void* block) {
  std::free(block);
}

std::size_t largestFreeBlock() {
  return largestBlock;
}
std::size_t freeMemory() {
  return freeBytes;
}

void limitHeapForTesting(std::size_t largest, std::size_t free) {
  largestBlock = largest;
  freeBytes = free;
}

void resetHeapModel() {
  largestBlock = DefaultLargestBlock;
  freeBytes = DefaultFree;
}

}  // namespace nib
