// SPDX-License-Identifier: GPL-2.0-or-later
// The device side of the machine: the host's clock, key bytes stamped with their arrival, frames
// out. Implemented by the device
// backends in src/host: the SDL2 window (host/sdl), the web page (host/browser) and the headless
// stand-in for tests and tools (host/headless).
#pragma once

#include <cstdint>
#include <vector>

#include "machine/display.h"

namespace nib {

class AudioMixer;
class Machine;

// A key byte and the host's time when it arrived (microseconds of now()).
struct StampedByte {
  std::uint64_t time;
  std::uint8_t byte;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The host's clock in microseconds; never goes back. The machine keeps its own clock, which
  // follows this one at its waits (see Machine).
  virtual std::uint64_t now() = 0;

  // Returns once now() >= time. Key bytes arriving meanwhile wait in the backend.
  virtual void sleepUntil(std::uint64_t time) = 0;

  // Blocks until key bytes are pending or a quit is requested. Returns false when no input can
  // ever come (a headless script that ran out), which the machine treats as a quit.
  virtual bool waitForInput() = 0;

  // waitForInput with a deadline: also returns once now() >= time. False as for waitForInput.
  // The fallback only sleeps, so keys wait for the deadline; the backends wake on them.
  virtual bool waitForInputUntil(std::uint64_t time) {
    sleepUntil(time);
    return true;
  }

  // Moves the pending scan-code bytes, in order of arrival, to the end of `out`.
  virtual void takeInput(std::vector<StampedByte>& out) = 0;

  // Hands over the display as it is at a vertical retrace.
  virtual void present(const Display& display) = 0;

  // True once the user asked to close the window.
  virtual bool quitRequested() = 0;

  // The audio output's mixer, or null when the machine has no audio output.
  virtual AudioMixer* audio() = 0;

  // The time of day as DOS gives it (hours, minutes in the high word; seconds, hundredths in the
  // low one), which seeds the random generator. The headless backend answers a fixed value.
  virtual std::uint32_t timeOfDay();

  // True while the program has ended and its last screen waits for a key to close, false once
  // the wait is over. The screen itself stays as the program left it; a window says so in its
  // title, since nothing on the screen tells a newcomer that a key ends it.
  virtual void holdingLastScreen(bool held) { (void)held; }

  // How far the program may run ahead of the host's clock, so that the host wakes once for a
  // batch of ticks: with the host's clock at `t` (in machine time), the machine may run what
  // falls due up to batchEnd(t); batchStart(due) is the earliest t at which it may run `due`.
  // The default runs nothing ahead: a wake for every wait.
  virtual std::uint64_t batchEnd(std::uint64_t t) { return t; }
  virtual std::uint64_t batchStart(std::uint64_t due) { return due; }

  // Called once when a machine is built over this backend, to set what the devices hold at
  // start (the lock keys' state, for instance).
  virtual void prepare(Machine& machine) { (void)machine; }
};

}  // namespace nib
