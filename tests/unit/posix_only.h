// SPDX-License-Identifier: GPL-2.0-or-later
// What POSIX systems alone have, for the few tests and rows that make it (FIFOs): on Windows,
// which has none, such a test or row is skipped with the reason instead of failing for want of
// it.
#pragma once

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <iostream>

namespace nib {

#ifdef _WIN32
inline constexpr bool HasPosix = false;
#else
inline constexpr bool HasPosix = true;
#endif

// Makes a FIFO named name; false where there are none.
inline bool makeFifo(const char* name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  return ::mkfifo(name, 0644) == 0;
#endif
}

// For a row of a table that needs POSIX: true, and the row named as skipped, where it is not.
inline bool skipPosixRow(bool needsPosix, const char* what) {
  if (!needsPosix || HasPosix) return false;
  std::cout << "[  SKIPPED ] the row \"" << what << "\": POSIX only\n";
  return true;
}

}  // namespace nib

// Skips the rest of the test where the system is not POSIX, giving why it needs it.
#define NIB_POSIX_ONLY(why) \
  if (!::nib::HasPosix) GTEST_SKIP() << "POSIX only: " << why
