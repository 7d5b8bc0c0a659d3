// Bit tests on the 16-bit words the DOS program worked in.
#pragma once

#include <cstdint>

namespace nib {

// Bit `bit` of `value`, counted from the lowest; a bit past 15 reads as clear.
constexpr bool testBit(std::uint16_t value, unsigned bit) {
  return bit < 16 && ((value >> bit) & 1u);
}

}  // namespace nib
