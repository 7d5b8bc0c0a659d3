// SPDX-License-Identifier: GPL-2.0-or-later
// Game controller events as key bytes, with the keyboard's typematic repeat for the newest key.
#include "host/sdl/sdl_gamepad.h"

#include <algorithm>
#include <cstdlib>

#include "host/key_table.h"
#include "host/pad_buttons.h"

namespace nib {

namespace {

constexpr SDL_Scancode key(PadButton pad) {
  return static_cast<SDL_Scancode>(padButtonKey(pad));
}
constexpr SDL_Scancode ArrowUp = key(PadButton::DpadUp), ArrowDown = key(PadButton::DpadDown),
                       ArrowLeft = key(PadButton::DpadLeft), ArrowRight = key(PadButton::DpadRight);

SDL_Scancode keyForButton(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return key(PadButton::DpadUp);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return key(PadButton::DpadDown);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return key(PadButton::DpadLeft);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return key(PadButton::DpadRight);
    case SDL_CONTROLLER_BUTTON_A:
      return key(PadButton::A);
    case SDL_CONTROLLER_BUTTON_START:
      return key(PadButton::Start);
    case SDL_CONTROLLER_BUTTON_BACK:
      return key(PadButton::Back);
    default:
      return SDL_SCANCODE_UNKNOWN;
  }
}

// How far the stick leans toward an arrow.
int lean(SDL_Scancode arrow, int x, int y) {
  switch (arrow) {
    case ArrowLeft:
      return -x;
    case ArrowRight:
      return x;
    case ArrowUp:
      return -y;
    default:
      return y;
  }
}

// A leaning stick keeps its arrow until the other axis leans this much further, so that a stick
// held near a diagonal does not flicker between two arrows.
constexpr int StickSwitchMargin = 4000;

// The timer runs on SDL's timer thread and hands over only numbers, its event type and the
// repeat's generation, so a tick that comes late, or after the pads are gone, is merely ignored.
Uint32 repeatTick(Uint32, void* param) {
  const auto packed = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(param));
  SDL_Event ev{};
  ev.type = packed >> 16;
  ev.user.code = static_cast<Sint32>(packed & 0xFFFF);
  SDL_PushEvent(&ev);
  return Gamepads::RepeatIntervalMs;
}

void appendKey(SDL_Scancode key, bool down, bool repeat, std::vector<std::uint8_t>& out) {
  appendScanBytes(static_cast<std::uint16_t>(key), down, repeat, KeyModifiers{}, out);
}

}  // namespace

Gamepads::Gamepads() {
  ready_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_TIMER) == 0;
  if (!ready_) return;
  // User event types lie in 8000h..FFFFh, so the type fits the timer's 16 bits.
  const Uint32 type = SDL_RegisterEvents(1);
  if (type != static_cast<Uint32>(-1) && type <= 0xFFFF) repeatEvent_ = type;
}

Gamepads::~Gamepads() {
  stopRepeat();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_TIMER);
}

bool Gamepads::handle(const SDL_Event& ev, std::vector<std::uint8_t>& out) {
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
      add(ev.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      remove(ev.cdevice.which, out);
      return true;
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const SDL_Scancode key = keyForButton(ev.cbutton.button);
      if (key == SDL_SCANCODE_UNKNOWN || !pads_.count(ev.cbutton.which)) return true;
      const Source source{ev.cbutton.which, ev.cbutton.button};
      if (ev.type == SDL_CONTROLLERBUTTONDOWN) {
        press(source, key, out);
      } else {
        release(source, out);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto pad = pads_.find(ev.caxis.which);
      if (pad == pads_.end()) return true;
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        pad->second.x = ev.caxis.value;
      } else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        pad->second.y = ev.caxis.value;
      } else {
        return true;
      }
      moveStick(pad->first, pad->second, out);
      return true;
    }
    default:
      if (repeatEvent_ == 0 || ev.type != repeatEvent_) return false;
      if (repeating_ != SDL_SCANCODE_UNKNOWN &&
          static_cast<std::uint32_t>(ev.user.code) == (repeatGeneration_ & 0xFFFF)) {
        appendKey(repeating_, true, true, out);
      }
      return true;
  }
}

// A key goes down with the first source that holds it and up with the last that lets it go, so
// the D-pad and the stick (or two pads) pressing the same arrow give one press and one release.
void Gamepads::press(const Source& source, SDL_Scancode key, std::vector<std::uint8_t>& out) {
  const auto it = held_.find(source);
  if (it != held_.end()) {
    if (it->second == key) return;
    release(source, out);
  }
  const bool alreadyDown = heldByAny(key);
  held_[source] = key;
  if (alreadyDown) return;
  appendKey(key, true, false, out);
  startRepeat(key);
}

void Gamepads::release(const Source& source, std::vector<std::uint8_t>& out) {
  const auto it = held_.find(source);
  if (it == held_.end()) return;
  const SDL_Scancode key = it->second;
  held_.erase(it);
  if (heldByAny(key)) return;
  appendKey(key, false, false, out);
  if (key == repeating_) stopRepeat();
}

bool Gamepads::heldByAny(SDL_Scancode key) const {
  return std::any_of(held_.begin(), held_.end(), [key](const auto& h) { return h.second == key; });
}

void Gamepads::moveStick(SDL_JoystickID id, Pad& pad, std::vector<std::uint8_t>& out) {
  const Source source{id, StickControl};
  const auto current = held_.find(source);
  const int ax = std::abs(pad.x), ay = std::abs(pad.y);
  SDL_Scancode strongest = SDL_SCANCODE_UNKNOWN;
  if (std::max(ax, ay) >= StickPress) {
    strongest = ax >= ay ? (pad.x < 0 ? ArrowLeft : ArrowRight) : (pad.y < 0 ? ArrowUp : ArrowDown);
  }
  SDL_Scancode arrow = strongest;
  if (current != held_.end()) {
    const int kept = lean(current->second, pad.x, pad.y);
    const bool overtaken = strongest != SDL_SCANCODE_UNKNOWN && strongest != current->second &&
                           lean(strongest, pad.x, pad.y) >= kept + StickSwitchMargin;
    if (kept >= StickRelease && !overtaken) arrow = current->second;
  }
  if (arrow == SDL_SCANCODE_UNKNOWN) {
    release(source, out);
  } else {
    press(source, arrow, out);
  }
}

void Gamepads::add(int deviceIndex) {
  if (!ready_ || !SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (pads_.count(id)) {
    SDL_GameControllerClose(controller);  // already open: drop the second reference
    return;
  }
  pads_[id].controller = controller;
}

// An unplugged pad lets go of what it held, or its keys would stay down for ever.
void Gamepads::remove(SDL_JoystickID id, std::vector<std::uint8_t>& out) {
  const auto pad = pads_.find(id);
  if (pad == pads_.end()) return;
  std::vector<Source> sources;
  for (const auto& [source, key] : held_) {
    if (source.pad == id) sources.push_back(source);
  }
  for (const Source& source : sources) release(source, out);
  SDL_GameControllerClose(pad->second.controller);
  pads_.erase(pad);
}

void Gamepads::startRepeat(SDL_Scancode key) {
  stopRepeat();
  if (repeatEvent_ == 0) return;
  repeating_ = key;
  const Uint32 packed = (repeatEvent_ << 16) | (repeatGeneration_ & 0xFFFF);
  repeatTimer_ = SDL_AddTimer(RepeatDelayMs, repeatTick,
                              reinterpret_cast<void*>(static_cast<std::uintptr_t>(packed)));
}

void Gamepads::stopRepeat() {
  if (repeatTimer_ != 0) SDL_RemoveTimer(repeatTimer_);
  repeatTimer_ = 0;
  repeating_ = SDL_SCANCODE_UNKNOWN;
  ++repeatGeneration_;
}

}  // namespace nib
