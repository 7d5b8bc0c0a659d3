// What every backend shares: the time of day from the host's clock.
#include "machine/backend.h"

#include <sys/time.h>

#include <ctime>

namespace nib {

std::uint32_t Backend::timeOfDay() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  const std::time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  const std::uint32_t hundredths = static_cast<std::uint32_t>(tv.tv_usec / 10000);
  return static_cast<std::uint32_t>(local.tm_hour) << 24 |
         static_cast<std::uint32_t>(local.tm_min) << 16 |
         static_cast<std::uint32_t>(local.tm_sec) << 8 | hundredths;
}

}  // namespace nib
