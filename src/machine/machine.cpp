// The machine's sync points and the active-machine registry.
#include "machine/machine.h"

#include <cstdio>
#include <cstdlib>

#include "machine/runtime_error.h"

namespace nib {

namespace {
// The machine the services act on; set by MachineScope (the runner, or a test fixture).
Machine* activeMachine = nullptr;
}  // namespace

Machine& machine() {
  if (activeMachine == nullptr) {
    std::fputs("internal error: no machine is active\n", stderr);
    std::abort();
  }
  return *activeMachine;
}

MachineScope::MachineScope(Machine& m) : previous_(activeMachine) {
  activeMachine = &m;
}
MachineScope::~MachineScope() {
  activeMachine = previous_;
}

Machine::Machine(Backend& backend)
    : keyboardVector(&Machine::biosKeyboardHandler), backend_(backend) {}

void Machine::biosKeyboardHandler() {
  Machine& m = machine();
  m.bios.interrupt(m.port60);
}

void Machine::deliver(std::uint8_t byte) {
  port60 = byte;
  keyboardVector();
}

bool Machine::takeAndDeliver() {
  incoming_.clear();
  backend_.takeScanBytes(incoming_);
  for (std::size_t i = 0; i < incoming_.size(); ++i) {
    deliver(incoming_[i]);
    // The BIOS Pause loops inside its interrupt until a key ends it, and the program stands
    // still; the bytes that follow arrive as nested interrupts through the current vector.
    while (bios.pauseActive()) {
      if (i + 1 < incoming_.size()) {
        deliver(incoming_[++i]);
        continue;
      }
      publish();
      if (!backend_.waitForInput()) throw ProgramQuit{"input ended during a pause"};
      if (backend_.quitRequested()) throw ProgramQuit{"window closed"};
      backend_.takeScanBytes(incoming_);
    }
  }
  return !incoming_.empty();
}

void Machine::publish() {
  backend_.present(display);
  nextPublish_ = retraceStart(retraceIndex(now()) + 1);
}

void Machine::service() {
  if (backend_.quitRequested()) throw ProgramQuit{"window closed"};
  takeAndDeliver();
  if (now() >= nextPublish_) publish();
}

void Machine::sleepUntil(std::uint64_t time) {
  service();
  for (;;) {
    const std::uint64_t t = now();
    if (t >= time) break;
    backend_.sleepUntil(time < nextPublish_ ? time : nextPublish_);
    service();
  }
}

void Machine::waitForKeyBytes() {
  if (backend_.quitRequested()) throw ProgramQuit{"window closed"};
  if (takeAndDeliver()) return;
  publish();  // the screen is shown as it is before the program blocks
  for (;;) {
    if (!backend_.waitForInput()) throw ProgramQuit{"input ended"};
    if (backend_.quitRequested()) throw ProgramQuit{"window closed"};
    if (takeAndDeliver()) break;
  }
  if (now() >= nextPublish_) publish();
}

bool Machine::waitForKeyBytesUntil(std::uint64_t time) {
  if (backend_.quitRequested()) throw ProgramQuit{"window closed"};
  if (takeAndDeliver()) return true;
  publish();
  bool delivered = false;
  while (!delivered && now() < time) {
    if (!backend_.waitForInputUntil(time)) throw ProgramQuit{"input ended"};
    if (backend_.quitRequested()) throw ProgramQuit{"window closed"};
    delivered = takeAndDeliver();
  }
  // Nothing was drawn while the program blocked, so what was published before is still what the
  // display holds: the next publish waits for the next retrace from now.
  nextPublish_ = retraceStart(retraceIndex(now()) + 1);
  return delivered;
}

}  // namespace nib
