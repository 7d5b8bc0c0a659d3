// SPDX-License-Identifier: GPL-2.0-or-later
// The two ways a program run ends early: a run-time error stop and a quit request.
#pragma once

#include <stdexcept>
#include <string>

namespace nib {

// Error numbers the programs stop with besides the system's own (errno) codes.
constexpr int ErrorShortRead = 100;
constexpr int ErrorShortWrite = 101;
constexpr int ErrorOutOfMemory = 203;
// The command line's own (the BSD sysexits codes, clear of the system's and the run time's):
// options not understood, a recorded run that cannot be replayed here, a replay that went another
// way than its recording, a recording that cannot be written.
constexpr int ErrorUsage = 64;
constexpr int ErrorBadReplay = 65;
constexpr int ErrorReplayDiffers = 70;
constexpr int ErrorCannotRecord = 73;

// A checked operation failed. The program stops with
// "Runtime error N: <operation> <file>: <reason>" and exit code N.
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int errorCode, std::string operationName, std::string fileName, std::string why)
      : std::runtime_error("Runtime error " + std::to_string(errorCode) + ": " + operationName +
                           " " + fileName + ": " + why),
        code(errorCode),
        operation(std::move(operationName)),
        file(std::move(fileName)),
        reason(std::move(why)) {}

  int code;
  std::string operation;  // "open", "create", "read", "write", "close", ...
  std::string file;
  std::string reason;
  // A line for the user beside the error, when the program can tell what to do about it.
  std::string hint;
};

// Thrown from a wait when the user closed the window (or a test script ran out):
// unwinds the program to its runner, which ends it with exit code 0.
struct ProgramQuit {
  std::string why;
};

}  // namespace nib
