// SPDX-License-Identifier: GPL-2.0-or-later
// The host's wall clock in its local time zone, each system's own (host_time_posix.cpp,
// host_time_windows.cpp): the C library's localtime is not safe beside other threads.
#pragma once

#include <ctime>

namespace nib {

std::tm localTimeOf(std::time_t seconds);

}  // namespace nib
