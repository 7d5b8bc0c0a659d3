// The program runner shared by the window and the headless backend.
#include "platform/runner.h"

#include <unistd.h>

#include <cstdio>
#include <new>

#include "platform/machine.h"
#include "platform/runtime_error.h"
#include "platform/text_dump.h"

namespace nib {

// Runs a program to its end on a fresh machine and folds a normal return, a quit, a run-time error
// or exhausted memory into one outcome. The backend prepares the machine before the program
// starts. The last screen is copied out before the machine is destroyed, and reportOutcome prints
// from that copy.
ProgramOutcome runProgram(Backend& backend, const std::function<int()>& program) {
  ProgramOutcome outcome;
  Machine m(backend);
  MachineScope scope(m);
  backend.prepare(m);
  try {
    outcome.exitCode = program();
  } catch (const ProgramQuit&) {
    outcome.exitCode = 0;
  } catch (const RuntimeError& e) {
    outcome.exitCode = e.code;
    outcome.error = e.what();
  } catch (const std::bad_alloc&) {
    outcome.exitCode = ErrorOutOfMemory;
    outcome.error = RuntimeError(ErrorOutOfMemory, "allocate", "memory", "out of memory").what();
  }
  outcome.endedInText = m.display.mode == VideoMode::Text;
  outcome.text = m.display.text;
  return outcome;
}

void reportOutcome(const ProgramOutcome& outcome) {
  if (outcome.endedInText) {
    const std::string dump = textScreenToUtf8(outcome.text.data(), isatty(STDOUT_FILENO) == 1);
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    // Flushed so the screen text comes out ahead of the error line when both streams share a
    // terminal.
    std::fflush(stdout);
  }
  if (!outcome.error.empty()) std::fprintf(stderr, "%s\n", outcome.error.c_str());
}

}  // namespace nib
