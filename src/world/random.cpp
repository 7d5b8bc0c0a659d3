// SPDX-License-Identifier: GPL-2.0-or-later
// The program-wide random generator object.
#include "world/random.h"

namespace nib {

namespace {
RandomGenerator theGenerator;  // seeded from the clock by the programs, by the test in tests
}  // namespace

RandomGenerator& randomGenerator() {
  return theGenerator;
}

std::uint16_t random(std::uint16_t n) {
  return theGenerator.Next(n);
}

void resetRandom() {
  theGenerator.Seed(0);
}

}  // namespace nib
