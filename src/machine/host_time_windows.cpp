// SPDX-License-Identifier: GPL-2.0-or-later
// Local time on Windows.
#include "machine/host_time.h"

namespace nib {

std::tm localTimeOf(std::time_t seconds) {
  std::tm local{};
  localtime_s(&local, &seconds);
  return local;
}

}  // namespace nib
