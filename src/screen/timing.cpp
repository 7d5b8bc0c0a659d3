// The delay runs on the machine's clock, which is real time in the programs and virtual in tests.
#include "screen/timing.h"

#include "machine/machine.h"

namespace nib {

void delay(std::uint16_t ms) {
  if (ms == 0) return;
  Machine& m = machine();
  m.sleepUntil(m.now() + std::uint64_t{ms} * 1000);
}

}  // namespace nib
