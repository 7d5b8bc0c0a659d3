// Allocation that answers null instead of failing, against a model of the free heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nib {

// A new block of `size` bytes, or null when size exceeds the largest free block.
void* safeAlloc(std::uint16_t size);
void safeFree(void* block);

// The heap as the programs report it. This platform always has room, so the figures are fixed
// unless a test narrows them to make the short paths run.
std::size_t largestFreeBlock();
std::size_t freeMemory();
void limitHeapForTesting(std::size_t largestBlock, std::size_t free);
void resetHeapModel();

}  // namespace nib
