// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads through SDL's game controller API, turned into the keyboard keys they stand for: the
// buttons as `PadButtonKeys` (host/pad_buttons.h) maps them, the left stick as the D-pad. The bytes
// are the keyboard's own make and break codes, with its typematic repeat, so the programs cannot
// tell a pad from the keys. Pads may come and go while the program runs.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

namespace nib {

class Gamepads {
 public:
  // Starts SDL's game controller support; without it there are simply no pads.
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // Takes a pad's event (plugged in, unplugged, a button, an axis, a repeat of the held key) and
  // appends the set-1 bytes of the keys it presses or lets go. False for any other event.
  bool handle(const SDL_Event& ev, std::vector<std::uint8_t>& out);

  // Stick positions beyond `StickPress` push the arrow of the stronger axis; the arrow is let go
  // once that axis falls back under `StickRelease`.
  static constexpr int StickPress = 16000;
  static constexpr int StickRelease = 12000;
  // The PC keyboard's typematic defaults: repeats start after 500 ms, 10.9 a second.
  static constexpr Uint32 RepeatDelayMs = 500;
  static constexpr Uint32 RepeatIntervalMs = 92;

 private:
  // What holds a key down: a button of a pad, or its stick.
  struct Source {
    SDL_JoystickID pad;
    int control;  // a button, or StickControl
    auto operator<=>(const Source&) const = default;
  };
  static constexpr int StickControl = -1;

  struct Pad {
    SDL_GameController* controller = nullptr;
    int x = 0, y = 0;  // the left stick
  };

  void press(const Source& source, SDL_Scancode key, std::vector<std::uint8_t>& out);
  void release(const Source& source, std::vector<std::uint8_t>& out);
  bool heldByAny(SDL_Scancode key) const;
  void moveStick(SDL_JoystickID id, Pad& pad, std::vector<std::uint8_t>& out);
  void add(int deviceIndex);
  void remove(SDL_JoystickID id, std::vector<std::uint8_t>& out);
  void startRepeat(SDL_Scancode key);
  void stopRepeat();

  bool ready_ = false;
  std::uint32_t repeatEvent_ = 0;
  std::map<SDL_JoystickID, Pad> pads_;
  std::map<Source, SDL_Scancode> held_;  // each source with the key it holds
  SDL_Scancode repeating_ = SDL_SCANCODE_UNKNOWN;
  std::uint32_t repeatGeneration_ = 0;
  SDL_TimerID repeatTimer_ = 0;
};

}  // namespace nib
