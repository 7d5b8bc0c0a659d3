// SPDX-License-Identifier: GPL-2.0-or-later
// Local time on POSIX.
#include "machine/host_time.h"

namespace nib {

std::tm localTimeOf(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace nib
