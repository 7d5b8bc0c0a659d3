// SPDX-License-Identifier: GPL-2.0-or-later
// The Mousnters' construction, contact test, eaten bookkeeping and the three ways of choosing a
// heading.
#include "world/mousnter.h"

#include <cstdlib>

#include "world/level.h"
#include "world/random.h"

namespace nib {

namespace {

// Indexed by random(4).
constexpr std::uint8_t RandomDirections[4] = {DirDown, DirUp, DirRight, DirLeft};

// Gives false when the level has no Nibblot, so callers need no null test of their own.
bool NibblotPowered(const Level& level) {
  return level.nibblot != nullptr && level.nibblot->HasBits(Actor::Powered);
}

}  // namespace

// Binds to the owner's maze and reads its home cell, so the level must have its maze set and
// scanned before it creates a Mousnter.
Mousnter::Mousnter(Level& owner) : Actor(owner, *owner.maze, owner.tick) {
  PlaceOnHome(owner.mousnterHome.x, owner.mousnterHome.y);
  direction = DirUp;
  animPeriod = 3 * 50;
  movePeriod = 16 + 3;
  passable = MousnterPassable;
  // The two tests differ on purpose: the move period is lowered after 16 of 30 draws, the
  // animation period after 15.
  if (random(30) <= 15) {
    // The draw is 0 to 2 either way, so the move period ends between 17 and 21.
    movePeriod = static_cast<std::int16_t>(movePeriod - random(3));
  } else {
    movePeriod = static_cast<std::int16_t>(movePeriod + random(3));
  }
  if (random(30) >= 15) {
    animPeriod = static_cast<std::int16_t>(animPeriod - random(3));
  } else {
    animPeriod = static_cast<std::int16_t>(animPeriod + random(3));
  }
}

// Contact means sharing a cell, and it is tested before this actor advances. An eaten Mousnter is
// left out, so its eyes can cross Nibblot without either being caught.
void Mousnter::Step() {
  Actor* nibblot = level.nibblot;
  if (nibblot != nullptr && !HasBits(Caught) && x == nibblot->x && y == nibblot->y) {
    if (nibblot->HasBits(Powered)) {
      Signal(Caught, true);
    } else {
      nibblot->Signal(Caught, true);
    }
  }
  Advance();
}

const TileImage& Mousnter::SpriteFor(int dirIndex, int frameIndex) {
  (void)dirIndex;
  const int entry = HasBits(Caught) ? MousnterEyesImage + frameIndex : frameIndex;
  return tileImages[static_cast<std::size_t>(entry)];
}

// Nibblot hears of the meal before the Caught bit is set here; the bit then keeps a repeated
// signal from counting the same Mousnter twice.
void Mousnter::Signal(std::uint8_t code, bool on) {
  if (code == Caught) {
    if (on && !HasBits(Caught) && level.nibblot != nullptr) {
      level.nibblot->Signal(AteMousnter, true);
    } else if (!on && NibblotPowered(level)) {
      return;  // eaten stays eaten while power mode lasts
    }
  }
  SetBits(code, on);
}

void Mousnter::Pace(bool on, std::int16_t step) {
  // A longer period is a slower pace, and on = false is the start of power mode: 19 becomes 21
  // with step 2, then 19 again. Calls must come in pairs or the pace drifts; Nibblot ensures this
  // by testing its Powered bit first.
  movePeriod = static_cast<std::int16_t>(on ? movePeriod - step : movePeriod + step);
}

void Mousnter::PowerPace(bool on) {
  Pace(on, 2);
}

// Only position and heading are restored; the Caught bit and both periods carry over into the next
// attempt.
void Mousnter::ResetToHome() {
  subX = 0;
  subY = 0;
  PlaceOnHome(level.mousnterHome.x, level.mousnterHome.y);
  direction = DirUp;
  Draw();
}

void Mousnter::Think() {
  if (HasBits(Caught)) {
    FollowMap(homeMap());
  } else {
    Wander();
  }
}

void Mousnter::Wander() {
  if (!CanMove(direction)) {
    // With no way open the draws below would never end.
    if (!CanMove(DirUp) && !CanMove(DirDown) && !CanMove(DirLeft) && !CanMove(DirRight)) return;
    do {
      direction = RandomDirections[random(4)];
    } while (!CanMove(direction));
  }
  // CanMove comes first, so a closed side costs no random draw. The second side is tried only if
  // the first gave no turn.
  if (direction == DirUp || direction == DirDown) {
    if (CanMove(DirLeft) && random(SideTurnRange) < SideTurnChance) {
      direction = DirLeft;
    } else if (CanMove(DirRight) && random(SideTurnRange) < SideTurnChance) {
      direction = DirRight;
    }
  } else if (direction == DirLeft || direction == DirRight) {
    if (CanMove(DirUp) && random(SideTurnRange) < SideTurnChance) {
      direction = DirUp;
    } else if (CanMove(DirDown) && random(SideTurnRange) < SideTurnChance) {
      direction = DirDown;
    }
  }
}

// Blocked cells hold the highest value and never attract. On a map still all zeros no neighbour is
// lower, so the heading stays.
void Mousnter::FollowMap(const DistanceMap& map) {
  const DistanceValue here = map.at(x, y);
  // During power mode Signal refuses this, so the eyes stay eaten and ask again at a later visit.
  // For a Mousnter that is not eaten it changes nothing.
  if (here == 1) {
    Signal(Caught, false);
    return;
  }
  struct Neighbour {
    int dx, dy;
    std::uint8_t dir;
  };
  static constexpr Neighbour order[] = {
      {1, 0, DirRight}, {-1, 0, DirLeft}, {0, -1, DirUp}, {0, 1, DirDown}};
  for (const Neighbour& n : order) {
    // The maps do not wrap, so a neighbour beyond the edge is never nearer.
    if (!insideMaze(x + n.dx, y + n.dy)) continue;
    if (map.at(x + n.dx, y + n.dy) < here) {
      direction = n.dir;
      return;
    }
  }
}

// From (10,5) with Nibblot at (7,4), dx is 3 and dy is 1: left is tried first, then up; fleeing
// tries right, then down. Equal distances go to the vertical way.
std::uint8_t Mousnter::Toward(bool away) const {
  int dx = 0;
  int dy = 0;
  if (level.nibblot != nullptr) {
    dx = x - level.nibblot->x;
    dy = y - level.nibblot->y;
  }
  std::uint8_t h = dx > 0 ? DirLeft : DirRight;
  std::uint8_t v = dy > 0 ? DirUp : DirDown;
  if (away) {
    h = dx > 0 ? DirRight : DirLeft;
    v = dy > 0 ? DirDown : DirUp;
  }
  if (std::abs(dy) >= ChaseSightRows || std::abs(dx) >= ChaseSightColumns) return DirNone;
  if (CanMove(h) && std::abs(dx) > std::abs(dy)) return h;
  if (CanMove(v)) return v;
  return DirNone;
}

std::uint8_t Mousnter::Approach() const {
  return Toward(false);
}
std::uint8_t Mousnter::Flee() const {
  return Toward(true);
}

void ChaseMousnter::Think() {
  const std::uint8_t d = NibblotPowered(level) ? Flee() : Approach();
  // DirNone falls back to wandering, while an eaten one takes the home map whatever it sees.
  if (d == DirNone || HasBits(Caught)) {
    Mousnter::Think();
  } else {
    direction = d;
  }
}

void ChaseMousnter::PowerPace(bool on) {
  Pace(on, 4);
}

// Power mode does not turn a hunter away: it keeps walking to where Nibblot stood at the last map
// build.
void HuntMousnter::Think() {
  if (HasBits(Caught)) {
    ChaseMousnter::Think();
  } else {
    FollowMap(huntMap());
  }
}

}  // namespace nib
