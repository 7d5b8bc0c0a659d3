// SPDX-License-Identifier: GPL-2.0-or-later
// The machine's clock, its waits and the input handed over at them; the active-machine registry.
#include "machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "machine/runtime_error.h"
#include "machine/system_memory.h"

namespace nib {

namespace {
// The machine the services act on; set by MachineScope (the runner, or a test fixture).
Machine* active = nullptr;

std::string clockText(std::uint64_t micros) {
  const std::uint64_t ms = micros / 1000;
  char text[32];
  std::snprintf(
      text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
      static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
  return text;
}
}  // namespace

Machine& machine() {
  if (active == nullptr) {
    std::fputs("internal error: no machine is active\n", stderr);
    std::abort();
  }
  return *active;
}

Machine* activeMachine() {
  return active;
}

MachineScope::MachineScope(Machine& m) : previous_(active) {
  active = &m;
}
MachineScope::~MachineScope() {
  active = previous_;
}

std::uint64_t frameBatchEnd(std::uint64_t t, std::uint64_t lead) {
  return retraceStart(retraceIndex(t + lead));
}

std::uint64_t frameBatchStart(std::uint64_t due, std::uint64_t lead) {
  std::uint64_t index = retraceIndex(due);
  if (retraceStart(index) < due) ++index;
  const std::uint64_t retrace = retraceStart(index);
  return retrace > lead ? retrace - lead : 0;
}

Machine::Machine(Backend& backend)
    : keyboardVector(&Machine::biosKeyboardHandler), backend_(backend), offset_(backend.now()) {}

void Machine::biosKeyboardHandler() {
  Machine& m = machine();
  m.bios.interrupt(m.port60);
}

void Machine::deliver(std::uint8_t byte) {
  port60 = byte;
  keyboardVector();
}

std::uint64_t Machine::hostClock() {
  const std::uint64_t host = backend_.now();
  return host > offset_ ? host - offset_ : 0;
}

// Input that arrives after the program ran at this time is handed over after it, never before,
// so that a replay, which has it in hand from the start, hands it over at the same point.
std::uint64_t Machine::stamp(std::uint64_t hostTime) {
  std::uint64_t t = hostTime > offset_ ? hostTime - offset_ : 0;
  t = std::max({t, clock_ + 1, lastStamp_});
  lastStamp_ = t;
  return t;
}

void Machine::pull() {
  incoming_.clear();
  backend_.takeInput(incoming_);
  if (replay_ != nullptr) {
    // The run's input is the recording's; a window close still ends the replay, which then
    // has not gone another way: it was stopped.
    if (backend_.quitRequested()) {
      replayStopped_ = true;
      throw ProgramQuit{"window closed"};
    }
    return;
  }
  for (const StampedByte& b : incoming_) queue_.push_back(Input{stamp(b.time), false, b.byte});
  if (!quitQueued_ && backend_.quitRequested()) {
    quitQueued_ = true;
    queue_.push_back(Input{stamp(backend_.now()), true, 0});
  }
}

// A recording that cannot be written stops, and the run goes on: the player's game matters more.
void Machine::note(const SessionEvent& event) {
  if (writer_ == nullptr) return;
  try {
    writer_->add(event);
  } catch (const SessionError& e) {
    recordError_ = e.what();
    writer_ = nullptr;
  }
}

void Machine::handOver(const Input& input) {
  note(SessionEvent{input.quit ? SessionEvent::Kind::Quit : SessionEvent::Kind::Key, input.time,
                    input.byte});
  if (input.quit) throw ProgramQuit{"window closed"};
  deliver(input.byte);
  // The BIOS Pause loops inside its interrupt until a key ends it, and the program stands still;
  // the bytes that follow arrive as nested interrupts through the current vector.
  while (bios.pauseActive()) {
    if (queue_.empty()) {
      publish();
      awaitInput();
    }
    const Input next = queue_.front();
    awaitHost(next.time);
    queue_.pop_front();
    jumpTo(next.time);
    note(SessionEvent{next.quit ? SessionEvent::Kind::Quit : SessionEvent::Kind::Key, next.time,
                      next.byte});
    if (next.quit) throw ProgramQuit{"window closed"};
    deliver(next.byte);
  }
}

void Machine::deliverDue() {
  while (!queue_.empty() && queue_.front().time <= clock_) {
    const Input input = queue_.front();
    queue_.pop_front();
    handOver(input);
  }
}

void Machine::jumpTo(std::uint64_t time) {
  clock_ = std::max(clock_, time);
}

void Machine::publish() {
  backend_.present(display);
  ++published_;
  nextPublish_ = retraceStart(retraceIndex(clock_) + 1);
}

void Machine::checkIfDue() {
  if (clock_ < nextCheck_) return;
  nextCheck_ = (clock_ / CheckPeriodMicros + 1) * CheckPeriodMicros;
  if (writer_ == nullptr && replay_ == nullptr) return;
  const std::uint32_t hash = static_cast<std::uint32_t>(hashShownDisplay(display));
  note(SessionEvent{SessionEvent::Kind::Check, clock_, 0, hash});
  if (replay_ == nullptr || replayChecks_.empty()) return;
  const SessionEvent expected = replayChecks_.front();
  replayChecks_.pop_front();
  if (expected.time != clock_ || expected.value != hash) {
    throw ReplayDiffers("the replay went another way by " + clockText(clock_) + " (tick " +
                        std::to_string(ticks_) + "): the screen differs from the recording's at " +
                        clockText(expected.time));
  }
}

void Machine::service() {
  pull();
  deliverDue();
  if (clock_ >= nextPublish_) publish();
}

// The first wait counts from now: the time the program took to start is not made up.
void Machine::startPace() {
  if (paced_) return;
  paced_ = true;
  const std::uint64_t host = backend_.now();
  if (host > clock_ + offset_) offset_ = host - clock_;
}

bool Machine::mayRun(std::uint64_t due) {
  return fast_ || due <= backend_.batchEnd(hostClock());
}

void Machine::runTo(std::uint64_t time) {
  startPace();
  if (!fast_ && hostClock() > clock_ + CatchUpLimitMicros) offset_ = backend_.now() - clock_;
  for (;;) {
    pull();
    std::uint64_t next = std::min(time, nextPublish_);
    if (!queue_.empty()) next = std::min(next, queue_.front().time);
    if (next > clock_) {
      if (!mayRun(next)) {
        backend_.sleepUntil(backend_.batchStart(next) + offset_);
        continue;
      }
      clock_ = next;
    }
    deliverDue();
    if (clock_ >= nextPublish_) publish();
    checkIfDue();
    if (clock_ >= time) return;
  }
}

void Machine::sleepUntil(std::uint64_t time) {
  runTo(time);
  ++ticks_;
}

void Machine::sleepPastDue(std::uint64_t micros) {
  startPace();
  if (!fast_ && hostClock() > clock_ + CatchUpLimitMicros) offset_ = backend_.now() - clock_;
  sleepUntil(clock_ + micros);
}

// Until the queue holds input: the backend's, or what is left of a recording.
void Machine::awaitInput() {
  while (queue_.empty()) {
    if (replay_ != nullptr) throw ProgramQuit{"the recorded input ended"};
    if (!backend_.waitForInput()) throw ProgramQuit{"input ended"};
    pull();
  }
}

// A replay at speed hands its input over when the host's clock comes to it.
void Machine::awaitHost(std::uint64_t due) {
  if (replay_ == nullptr || fast_) return;
  while (hostClock() < due) {
    if (!backend_.waitForInputUntil(due + offset_)) backend_.sleepUntil(due + offset_);
    pull();
  }
}

void Machine::waitForKeyBytes() {
  startPace();
  pull();
  publish();  // the screen is shown as it is before the program blocks
  awaitInput();
  const std::uint64_t due = queue_.front().time;
  awaitHost(due);
  jumpTo(due);
  deliverDue();
  if (clock_ >= nextPublish_) publish();
  checkIfDue();
}

bool Machine::waitForKeyBytesUntil(std::uint64_t time) {
  startPace();
  pull();
  publish();
  bool delivered = false;
  for (;;) {
    if (!queue_.empty() && queue_.front().time <= time) {
      const std::uint64_t due = queue_.front().time;
      awaitHost(due);
      jumpTo(due);
      deliverDue();
      delivered = true;
      break;
    }
    if (replay_ != nullptr || !queue_.empty() || hostClock() >= time) {
      awaitHost(time);
      jumpTo(time);
      break;
    }
    if (!backend_.waitForInputUntil(time + offset_)) throw ProgramQuit{"input ended"};
    pull();
  }
  // Nothing was drawn while the program blocked, so what was published before is still what the
  // display holds: the next publish waits for the next retrace from now.
  nextPublish_ = retraceStart(retraceIndex(clock_) + 1);
  checkIfDue();
  return delivered;
}

std::uint64_t Machine::hostRead(SessionRead what, std::uint64_t live) {
  if (replay_ != nullptr) {
    if (replayReads_.empty() || replayReads_.front().byte != static_cast<std::uint8_t>(what)) {
      throw ReplayDiffers("the replay went another way by " + clockText(clock_) +
                          ": the program read the host where its recording did not");
    }
    const std::uint64_t value = replayReads_.front().value;
    replayReads_.pop_front();
    return value;
  }
  note(SessionEvent{SessionEvent::Kind::Read, clock_, static_cast<std::uint8_t>(what), live});
  return live;
}

std::uint32_t Machine::timeOfDay() {
  const std::uint64_t live = replay_ != nullptr ? 0 : backend_.timeOfDay();
  return static_cast<std::uint32_t>(hostRead(SessionRead::TimeOfDay, live));
}

std::uint64_t Machine::hostFreeMemory() {
  if (!haveFreeMemory_) {
    freeMemory_ =
        hostRead(SessionRead::FreeMemory, replay_ != nullptr ? 0 : availableSystemMemory());
    haveFreeMemory_ = true;
  }
  return freeMemory_;
}

void Machine::replay(const Session& session, bool fast) {
  replay_ = &session;
  fast_ = fast;
  for (const SessionEvent& e : session.events) {
    switch (e.kind) {
      case SessionEvent::Kind::Key:
      case SessionEvent::Kind::Quit:
        queue_.push_back(Input{e.time, e.kind == SessionEvent::Kind::Quit, e.byte});
        break;
      case SessionEvent::Kind::Read:
        replayReads_.push_back(e);
        break;
      case SessionEvent::Kind::Check:
        replayChecks_.push_back(e);
        break;
      case SessionEvent::Kind::End:
        break;
    }
  }
}

void Machine::recordEnd(int exitCode) {
  note(SessionEvent{SessionEvent::Kind::End, clock_, 0, static_cast<std::uint64_t>(exitCode),
                    hashShownDisplay(display)});
}

void Machine::checkReplayEnd(int exitCode) {
  if (replay_ == nullptr || replayStopped_ || !replay_->complete || replay_->events.empty()) {
    return;
  }
  const SessionEvent& end = replay_->events.back();
  const std::uint64_t hash = hashShownDisplay(display);
  if (end.time == clock_ && end.value == static_cast<std::uint64_t>(exitCode) && end.hash == hash) {
    return;
  }
  std::string what = end.value != static_cast<std::uint64_t>(exitCode)
                         ? "it ended with exit code " + std::to_string(exitCode) +
                               ", the recording with " + std::to_string(end.value)
                     : end.time != clock_ ? "it ended at " + clockText(clock_) +
                                                ", the recording at " + clockText(end.time)
                                          : "its last screen differs from the recording's";
  throw ReplayDiffers("the replay went another way: " + what);
}

}  // namespace nib
