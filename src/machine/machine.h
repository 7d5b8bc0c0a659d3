// The PC the programs run on, as plain data: display, keyboard port and BIOS keyboard, clock.
// Every wait of the program passes through here, so key bytes are delivered, frames published at
// retraces and a window close noticed in one place.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/backend.h"
#include "machine/bios_keyboard.h"
#include "machine/display.h"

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
// The BIOS timer tick: 1,193,182 Hz / 65,536, about 18.2 per second.
constexpr std::uint64_t biosTickCount(std::uint64_t micros) {
  return micros * 1193182 / (65536ull * 1000000);
}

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

  std::uint64_t now() { return backend_.now(); }
  // The sound card and FM chip's output; null when the machine has no audio output.
  AudioMixer* audio() { return backend_.audio(); }
  std::uint32_t timeOfDay() { return backend_.timeOfDay(); }
  bool inRetrace() {
    const std::uint64_t t = now();
    return t - retraceStart(retraceIndex(t)) < RetraceLengthMicros;
  }

  // Delivers the key bytes that arrived, publishes the display when a retrace has passed, and
  // throws ProgramQuit when the user closed the window.
  void service();
  // Waits until the clock reaches `time`, servicing at each retrace on the way.
  void sleepUntil(std::uint64_t time);
  // Blocks until at least one key byte has been delivered (throws ProgramQuit if none can come).
  void waitForKeyBytes();
  // Blocks until key bytes have been delivered (true) or the clock reaches `time` (false),
  // whichever comes first; throws ProgramQuit as waitForKeyBytes does. For idle loops that must
  // also wake at a moment of their own, such as a blink change.
  bool waitForKeyBytesUntil(std::uint64_t time);
  // Hands the display to the backend now.
  void publish();

  // The BIOS's own keyboard interrupt handler: takes port60 into the BIOS keyboard.
  static void biosKeyboardHandler();

 private:
  void deliver(std::uint8_t byte);
  bool takeAndDeliver();

  Backend& backend_;
  std::uint64_t nextPublish_ = 0;
  std::vector<std::uint8_t> incoming_;
};

// The machine the program runs on. Exactly one is active at a time (see MachineScope).
Machine& machine();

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
