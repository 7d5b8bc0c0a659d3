// SPDX-License-Identifier: GPL-2.0-or-later
// The PC the programs run on, as plain data: display, keyboard port and BIOS keyboard, clock.
// Every wait of the program passes through here, so key bytes are delivered, frames published at
// retraces and a window close noticed in one place.
//
// The machine's clock is its own: it moves only at the program's waits, to the time each was due,
// and the host's clock paces it. Every input is stamped with the machine time it is handed over
// at, so the same stamped input gives the same run however the host batched the ticks, and a run
// can be recorded and replayed (session_file.h).
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/backend.h"
#include "machine/bios_keyboard.h"
#include "machine/display.h"
#include "machine/session_file.h"

namespace nib {

// The video clock: a vertical retrace begins 70 times a second and lasts two of 449 lines.
constexpr std::uint64_t RetraceHz = 70;
constexpr std::uint64_t RetraceLengthMicros = 64;

constexpr std::uint64_t retraceIndex(std::uint64_t micros) {
  return micros * RetraceHz / 1000000;
}
constexpr std::uint64_t retraceStart(std::uint64_t index) {
  return (index * 1000000 + RetraceHz - 1) / RetraceHz;
}
// How far the machine's clock may fall behind the host's and still be made up: ticks missed while
// the program was kept off the processor run at once. Beyond this (a suspend, a stopped process, a
// debugger) the pace starts afresh from now, so the program neither races nor stalls.
constexpr std::uint64_t CatchUpLimitMicros = 200000;
// The BIOS timer tick: 1,193,182 Hz / 65,536, about 18.2 per second.
constexpr std::uint64_t biosTickCount(std::uint64_t micros) {
  return micros * 1193182 / (65536ull * 1000000);
}
// A recorded run keeps the display's hash this often, so that a replay that goes another way
// says where.
constexpr std::uint64_t CheckPeriodMicros = 1000000;

// Batches that end at each retrace, for Backend::batchEnd and batchStart: the ticks up to a
// retrace run `lead` microseconds before it is due, late enough that the input stamped until then
// is in, early enough that the frame is ready when the monitor shows it.
std::uint64_t frameBatchEnd(std::uint64_t t, std::uint64_t lead);
std::uint64_t frameBatchStart(std::uint64_t due, std::uint64_t lead);

// A replay went another way than its recording; what() says where.
class ReplayDiffers : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Machine {
 public:
  using InterruptHandler = void (*)();

  explicit Machine(Backend& backend);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Display display;

  std::uint8_t port60 = 0;          // the keyboard controller's data byte: the last scan code
  InterruptHandler keyboardVector;  // interrupt 09h; starts as the BIOS handler
  BiosKeyboard bios;

  // The machine's clock, microseconds since it started.
  std::uint64_t now() const { return clock_; }
  // The host's time that the machine's clock stands for now, for the sound commands.
  std::uint64_t hostTime() const { return clock_ + offset_; }
  // The sound card and FM chip's output; null when the machine has no audio output.
  AudioMixer* audio() { return backend_.audio(); }
  // The time of day as DOS gives it; read from the host (and kept in a recording).
  std::uint32_t timeOfDay();
  // The host's free memory, read once (and kept in a recording).
  std::uint64_t hostFreeMemory();
  bool inRetrace() const {
    return clock_ - retraceStart(retraceIndex(clock_)) < RetraceLengthMicros;
  }

  // Delivers the key bytes due, publishes the display when a retrace has passed, and throws
  // ProgramQuit when the user closed the window.
  void service();
  // Waits until the clock reaches `time`, servicing at each retrace on the way.
  void sleepUntil(std::uint64_t time);
  // Waits until `micros` after the time the last wait was due: the clock stands at that time, so
  // a late wake is made up by the waits that follow, within CatchUpLimitMicros.
  void sleepPastDue(std::uint64_t micros);
  // Blocks until at least one key byte has been delivered (throws ProgramQuit if none can come).
  void waitForKeyBytes();
  // Blocks until key bytes have been delivered (true) or the clock reaches `time` (false),
  // whichever comes first; throws ProgramQuit as waitForKeyBytes does. For idle loops that must
  // also wake at a moment of their own, such as a blink change.
  bool waitForKeyBytesUntil(std::uint64_t time);
  // Hands the display to the backend now.
  void publish();

  // Every input handed to the program, and what it read from the host, goes to `writer` too.
  void record(SessionWriter* writer) { writer_ = writer; }
  // The program's input comes from a recorded run instead of the backend, whose own keys are
  // dropped (a window close still ends it). `fast`: no waiting on the host's clock at all.
  void replay(const Session& session, bool fast);
  bool replaying() const { return replay_ != nullptr; }
  // Throws ReplayDiffers unless the run ended as its recording did, or the user stopped it.
  void checkReplayEnd(int exitCode);
  // Writes the run's End event when recording.
  void recordEnd(int exitCode);
  // Why the recording stopped before the run's end; empty while it goes on.
  const std::string& recordError() const { return recordError_; }

  // Timed waits that have ended, and displays published: what a run did, for its figures.
  std::uint64_t ticks() const { return ticks_; }
  std::uint64_t published() const { return published_; }

  // The BIOS's own keyboard interrupt handler: takes port60 into the BIOS keyboard.
  static void biosKeyboardHandler();

 private:
  struct Input {
    std::uint64_t time;
    bool quit;
    std::uint8_t byte;
  };
  void deliver(std::uint8_t byte);
  void deliverDue();
  void handOver(const Input& input);
  void pull();
  std::uint64_t stamp(std::uint64_t hostTime);
  std::uint64_t hostClock();
  void startPace();
  void runTo(std::uint64_t time);
  bool mayRun(std::uint64_t due);
  void awaitInput();
  void awaitHost(std::uint64_t due);
  void jumpTo(std::uint64_t time);
  void checkIfDue();
  void note(const SessionEvent& event);
  std::uint64_t hostRead(SessionRead what, std::uint64_t live);

  Backend& backend_;
  std::uint64_t clock_ = 0;
  std::uint64_t offset_;  // host time = machine time + offset_
  bool paced_ = false;    // the first wait has set the pace
  std::uint64_t nextPublish_ = 0;
  std::uint64_t nextCheck_ = CheckPeriodMicros;
  std::uint64_t lastStamp_ = 0;
  bool quitQueued_ = false;
  std::deque<Input> queue_;  // stamped input not yet handed over, in time order
  std::vector<StampedByte> incoming_;
  std::uint64_t ticks_ = 0, published_ = 0;
  bool haveFreeMemory_ = false;
  std::uint64_t freeMemory_ = 0;

  SessionWriter* writer_ = nullptr;
  std::string recordError_;
  const Session* replay_ = nullptr;
  bool fast_ = false;
  bool replayStopped_ = false;  // the user closed the window during the replay
  std::deque<SessionEvent> replayReads_;
  std::deque<SessionEvent> replayChecks_;
};

// The machine the program runs on. Exactly one is active at a time (see MachineScope).
Machine& machine();
// The active machine, or null when none is.
Machine* activeMachine();

// Makes a machine the active one for its lifetime.
class MachineScope {
 public:
  explicit MachineScope(Machine& m);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace nib
