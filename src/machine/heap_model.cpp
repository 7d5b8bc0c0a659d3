// SPDX-License-Identifier: GPL-2.0-or-later
// The heap model behind safeAlloc: the host's free memory, or limits a test set, less the bytes of
// the blocks alive.
#include "machine/heap_model.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "machine/machine.h"
#include "machine/system_memory.h"

namespace nib {

namespace {
// Without a test's limits both figures are the host's available memory: the blocks the programs
// take are already part of what the host reports, so nothing is subtracted then.
bool limited = false;
std::size_t largestLimit = 0;
std::size_t freeLimit = 0;

// Shared blocks may be released on the audio thread (the mixer holds music), hence atomics.
std::atomic<std::size_t> bytesInUse{0};
// Bumped by a reset, so that blocks from before it do not give back bytes they no longer hold.
std::atomic<std::uint64_t> generation{0};
std::unordered_map<void*, std::size_t> rawBlocks;  // safeAlloc blocks and their sizes

std::uint64_t less(std::size_t limit) {
  if (!limited) {
    // The machine reads it once, so that a replay shows what its recording showed.
    Machine* m = activeMachine();
    return m != nullptr ? m->hostFreeMemory() : availableSystemMemory();
  }
  const std::size_t used = bytesInUse.load();
  return limit > used ? limit - used : 0;
}

void release(std::size_t size, std::uint64_t bornIn) {
  if (bornIn == generation.load()) bytesInUse -= size;
}

HeapBlock makeBlock(std::size_t size) {
  auto* bytes = new std::vector<std::uint8_t>(size);
  bytesInUse += size;
  const std::uint64_t bornIn = generation.load();
  return HeapBlock(bytes, [size, bornIn](std::vector<std::uint8_t>* b) {
    release(size, bornIn);
    delete b;
  });
}
}  // namespace

std::uint64_t largestFreeBlock() {
  return less(largestLimit);
}
std::uint64_t freeMemory() {
  return less(freeLimit);
}

void limitHeapForTesting(std::size_t largest, std::size_t free) {
  limited = true;
  largestLimit = largest;
  freeLimit = free;
}

void resetHeapModel() {
  limited = false;
  largestLimit = 0;
  freeLimit = 0;
  ++generation;
  bytesInUse = 0;
  rawBlocks.clear();
}

void* safeAlloc(std::uint16_t size) {
  if (size > largestFreeBlock()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  rawBlocks[block] = size;
  bytesInUse += size;
  return block;
}

void safeFree(void* block) {
  if (block == nullptr) return;
  if (auto it = rawBlocks.find(block); it != rawBlocks.end()) {
    bytesInUse -= it->second;
    rawBlocks.erase(it);
  }
  std::free(block);
}

HeapBlock safeAllocBlock(std::uint16_t size) {
  if (size > largestFreeBlock()) return nullptr;
  return makeBlock(size);
}

HeapBlock allocBlock(std::size_t size) {
  if (size > largestFreeBlock()) throw std::bad_alloc();
  return makeBlock(size);
}

}  // namespace nib
