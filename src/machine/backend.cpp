// SPDX-License-Identifier: GPL-2.0-or-later
// What every backend shares: the time of day from the host's clock.
#include "machine/backend.h"

#include <chrono>
#include <ctime>

#include "machine/host_time.h"

namespace nib {

std::uint32_t Backend::timeOfDay() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::tm local = localTimeOf(static_cast<std::time_t>(micros / 1000000));
  const std::uint32_t hundredths = static_cast<std::uint32_t>(micros % 1000000 / 10000);
  return static_cast<std::uint32_t>(local.tm_hour) << 24 |
         static_cast<std::uint32_t>(local.tm_min) << 16 |
         static_cast<std::uint32_t>(local.tm_sec) << 8 | hundredths;
}

}  // namespace nib
