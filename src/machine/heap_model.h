// SPDX-License-Identifier: GPL-2.0-or-later
// Allocation that answers null instead of failing, against a model of the free heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace nib {

// The heap as the programs report it: the host's available memory, unless a test narrows the
// limits to make the short paths run. Under a test's limits the blocks taken through this model
// count against both figures while they live, so one allocation can leave too little for the next.
// 64 bits wide on every host, so that the figure the game shows is the same in the page's 32-bit
// build as in the window (and a recorded run replays to the same screen in both).
std::uint64_t largestFreeBlock();
std::uint64_t freeMemory();
void limitHeapForTesting(std::size_t largestBlock, std::size_t free);
// Back to the default limits; blocks still alive stop counting (their later release is ignored).
void resetHeapModel();

// A new block of `size` bytes, or null when size exceeds the largest free block.
void* safeAlloc(std::uint16_t size);
void safeFree(void* block);

// A zero-filled block of bytes whose size counts against the heap until its last owner lets go.
using HeapBlock = std::shared_ptr<std::vector<std::uint8_t>>;
// Null when size exceeds the largest free block.
HeapBlock safeAllocBlock(std::uint16_t size);
// The unchecked allocation: throws std::bad_alloc (run-time error 203) when the heap is short.
HeapBlock allocBlock(std::size_t size);

}  // namespace nib
