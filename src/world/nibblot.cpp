// SPDX-License-Identifier: GPL-2.0-or-later
// Nibblot: keyboard steering at cell centres, eating, and the power mode's timer, speeds,
// colours, sounds and tunes.
#include "world/nibblot.h"

#include <memory>

#include "screen/keyboard.h"
#include "sound/music.h"
#include "sound/sound_effects.h"
#include "world/bonus.h"
#include "world/level.h"
#include "world/world_resources.h"

namespace nib {

std::uint8_t RequestedDirection(std::uint8_t scanCode) {
  switch (scanCode & 0x7f) {
    case DirUp:
    case DirKeyW:
      return DirUp;
    case DirDown:
    case DirKeyX:
      return DirDown;
    case DirLeft:
    case DirKeyA:
      return DirLeft;
    case DirRight:
    case DirKeyD:
      return DirRight;
    case DirNone:
      return DirNone;
    default:
      return NoRequest;
  }
}

Nibblot::Nibblot(Level& owner) : Actor(owner, *owner.maze, owner.tick) {
  PlaceOnHome(owner.nibblotHome.x, owner.nibblotHome.y);
  passable = NibblotPassable;
}

void Nibblot::Think() {
  // Releasing a key reads like pressing it, so the last key stays the request until the next.
  const std::uint8_t wanted = RequestedDirection(LastScanCode());
  if (CanMove(wanted)) direction = wanted;

  // The cell is not redrawn: Nibblot's own painting shows its new contents as it moves off.
  TileCode& cell = maze.at(x, y);
  switch (cell) {
    case TileFood:
      --level.foodLeft;
      cell = TileNothing;
      break;
    case TileCracker:
      playWorldSound(SoundCracker);
      --level.foodLeft;
      cell = TileNothing;
      Signal(Powered, true);
      break;
    case TileNibblotWall:
    case TileBothWall:
      playWorldSound(SoundDoor);
      break;
    case TileBonus:
      cell = TileNothing;  // the bonus item sees the cleared cell and turns the picture grey
      break;
    default:
      break;
  }
}

void Nibblot::Step() {
  if (powerTimer != 0) {
    --powerTimer;
    if (powerTimer == 0) Signal(Powered, false);
  }
  // Also without a sound card: fading with no music playing does nothing.
  if (powerTimer == PowerFadeTicks) FadeOutMusic();
  Advance();
}

const TileImage& Nibblot::SpriteFor(int dirIndex, int frameIndex) {
  return tileImages[static_cast<std::size_t>(4 * dirIndex + frameIndex)];
}

void Nibblot::Signal(std::uint8_t code, bool on) {
  if (code == Caught && on) playWorldSound(SoundCaught);
  if (code == Powered) {
    if (on) {
      PowerOn();
    } else {
      PowerOff();
    }
  }
  SetBits(code, on);
  if (code == AteMousnter && on && powerTimer > PowerFadeTicks) {
    powerTimer = static_cast<std::uint16_t>(powerTimer + PowerEatenBonus);
    Signal(AteMousnter, false);
  }
}

void Nibblot::PowerOn() {
  // A second Cracker renews the time but does not slow anyone again.
  if (!HasBits(Powered)) level.PowerPaceAll(false);
  // With an effect already running the new one is turned away, which puts the colours back
  // unrotated once; the running rotation goes on.
  level.SetScreenEffect(std::make_unique<PowerEffect>(level));
  powerTimer = PowerTicks;
  startWorldMusic(MusicFight);
}

void Nibblot::PowerOff() {
  if (HasBits(Powered)) level.PowerPaceAll(true);
  startRandomLevelMusic();
  level.ClearScreenEffect();
}

void Nibblot::PowerPace(bool on) {
  movePeriod = static_cast<std::int16_t>(movePeriod + (on ? 1 : -1));
}

void Nibblot::ResetToHome() {
  Signal(Caught, false);
  subX = 0;
  subY = 0;
  PlaceOnHome(level.nibblotHome.x, level.nibblotHome.y);
  direction = DirNone;
  Draw();
}

}  // namespace nib
