// SPDX-License-Identifier: GPL-2.0-or-later
// The three Mousnter kinds: Normal ones wander, Chase ones close in on a nearby Nibblot (and run
// from it in power mode), Hunt ones walk the hunt map; an eaten one walks the home map as eyes.
#pragma once

#include <cstdint>

#include "world/actor.h"
#include "world/distance_map.h"

namespace nib {

// Side-turn chance of a wandering Mousnter at a centre: SideTurnChance in SideTurnRange.
constexpr std::uint16_t SideTurnChance = 15;
constexpr std::uint16_t SideTurnRange = 500;
// A Chase Mousnter sees Nibblot while closer than this on both axes.
constexpr int ChaseSightColumns = 13;
constexpr int ChaseSightRows = 7;
// Picture entries: roaming 0..3, eyes 23..26.
constexpr int MousnterEyesImage = 23;

// The Normal kind, and the base of the other two.
class Mousnter : public Actor {
 public:
  // On the level's Mousnters' home heading up; draws the move period's change, then the
  // animation period's.
  explicit Mousnter(Level& level);

  void Think() override;
  void Step() override;
  const TileImage& SpriteFor(int dirIndex, int frame) override;
  void Signal(std::uint8_t code, bool on) override;
  void PowerPace(bool on) override;
  void ResetToHome() override;

  // Keeps going where open, otherwise draws a heading until one is open; now and then turns into
  // a side way. Boxed in on all four sides, it keeps its heading and stands still.
  void Wander();
  // Turns to the first neighbour (right, left, up, down) that is nearer the map's target; on the
  // target it asks to be restored from eaten.
  void FollowMap(const DistanceMap& map);
  // A heading toward (Approach) or away from (Flee) Nibblot, or DirNone when Nibblot is out of
  // sight or both candidate ways are closed.
  std::uint8_t Approach() const;
  std::uint8_t Flee() const;

 protected:
  // Slows down by `step` when power mode begins, back when it ends.
  void Pace(bool on, std::int16_t step);

 private:
  std::uint8_t Toward(bool away) const;
};

class ChaseMousnter : public Mousnter {
 public:
  using Mousnter::Mousnter;
  void Think() override;
  void PowerPace(bool on) override;
};

class HuntMousnter : public ChaseMousnter {
 public:
  using ChaseMousnter::ChaseMousnter;
  void Think() override;
};

}  // namespace nib
