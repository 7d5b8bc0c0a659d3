// SPDX-License-Identifier: GPL-2.0-or-later
// The program's one random generator: random(n) for the bonus timer, the bonus roll, the
// Mousnters' construction and wandering, and the choice of tunes. Seeded by the caller.
#pragma once

#include <cstdint>

namespace nib {

// A 32-bit linear congruential generator (seed := seed * 134775813 + 1 mod 2^32, the step the
// Pascal run times of the DOS era used). A draw advances the seed once and scales it to the
// range by taking the high 32 bits of seed * n, so every draw costs exactly one step whatever n
// is, and the order of draws alone decides every later value.
class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint32_t seed = 0) : seed_(seed) {}

  void Seed(std::uint32_t seed) { seed_ = seed; }
  std::uint32_t SeedValue() const { return seed_; }

  // A whole number from 0 to n - 1; 0 when n is 0 (the seed still advances).
  std::uint16_t Next(std::uint16_t n) {
    seed_ = seed_ * 134775813u + 1u;
    return static_cast<std::uint16_t>((std::uint64_t{seed_} * n) >> 32);
  }

 private:
  std::uint32_t seed_;
};

// The generator every part of the program draws from.
RandomGenerator& randomGenerator();
// randomGenerator().Next(n).
std::uint16_t random(std::uint16_t n);
// Seed 0, as at program start before the clock seeds it. For tests.
void resetRandom();

}  // namespace nib
