// SPDX-License-Identifier: GPL-2.0-or-later
// The player's actor: steered from the keyboard, eats Food, Crackers and the bonus, and runs the
// power mode that slows the Mousnters, shimmers the colours and plays the fight tune.
#pragma once

#include <cstdint>

#include "world/actor.h"

namespace nib {

constexpr std::uint16_t PowerTicks = 9000;      // a Cracker's power time, set anew by each one
constexpr std::uint16_t PowerFadeTicks = 2000;  // time left when the fight tune fades out
constexpr std::uint16_t PowerEatenBonus = 500;  // added for a Mousnter eaten before the fade

// The requested heading for a key's scan code (bit 7 ignored), or NoRequest.
constexpr std::uint8_t NoRequest = 255;
std::uint8_t RequestedDirection(std::uint8_t scanCode);

class Nibblot : public Actor {
 public:
  // On the level's Nibblot home, standing, with Nibblot's passable cells.
  explicit Nibblot(Level& level);

  // Steering from the last key event, then eating the cell it stands on.
  void Think() override;
  // Power countdown, the fade at PowerFadeTicks, then Advance.
  void Step() override;
  const TileImage& SpriteFor(int dirIndex, int frame) override;
  void Signal(std::uint8_t code, bool on) override;
  // One tick faster while powered (on = false), back when power ends (on = true).
  void PowerPace(bool on) override;
  // Home, standing, not caught; power mode is left as it is.
  void ResetToHome() override;

  std::uint16_t powerTimer = 0;  // power ticks left; 0 outside power mode

 private:
  void PowerOn();
  void PowerOff();
};

}  // namespace nib
