// The two ways a program run ends early: a run-time error stop and a quit request.
#pragma once

#include <stdexcept>
#include <string>

namespace nib {

// Error numbers the programs stop with besides the system's own (errno) codes.
constexpr int ErrorShortRead = 100;
constexpr int ErrorShortWrite = 101;
constexpr int ErrorOutOfMemory = 203;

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
};

// Thrown from a wait when the user closed the window (or a test script ran out):
// unwinds the program to its runner, which ends it with exit code 0.
struct ProgramQuit {
  std::string why;
};

}  // namespace nib
