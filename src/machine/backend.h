// SPDX-License-Identifier: GPL-2.0-or-later
// The device side of the machine: a clock, key bytes in, frames out. Implemented by the device
// backends in src/host: the SDL2 window (host/sdl), the web page (host/browser) and the headless
// stand-in for tests and tools (host/headless).
#pragma once

#include <cstdint>
#include <vector>

#include "machine/display.h"

namespace nib {

class AudioMixer;
class Machine;

class Backend {
 public:
  virtual ~Backend() = default;

  // Microseconds since the machine started; never goes back.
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
  virtual void takeScanBytes(std::vector<std::uint8_t>& out) = 0;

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

  // Called once when a machine is built over this backend, to set what the devices hold at
  // start (the lock keys' state, for instance).
  virtual void prepare(Machine& machine) { (void)machine; }
};

}  // namespace nib
