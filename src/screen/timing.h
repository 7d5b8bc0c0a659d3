// SPDX-License-Identifier: GPL-2.0-or-later
// Timing: the millisecond delay.
#pragma once

#include <cstdint>

namespace nib {

// Waits until ms milliseconds of the machine's clock after the last wait was due (so that a late
// wake is made up by the next ticks); 0 returns at once. Key events and screen updates
// go on meanwhile, as interrupts did during the DOS busy-wait.
void delay(std::uint16_t ms);

}  // namespace nib
