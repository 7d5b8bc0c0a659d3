// SPDX-License-Identifier: GPL-2.0-or-later
// Grid movement of actors: the per-tick routine, pixel steps with the hand-over between cells,
// the edge wrap, and painting the square with the maze showing through.
#include "world/actor.h"

#include "machine/display.h"
#include "screen/video.h"

namespace nib {

namespace {

// Corrects by one size at most, so `value` must lie within -size..2 * size - 1: -3 in a width of
// 320 gives 317.
constexpr std::int16_t wrapped(int value, int size) {
  if (value >= size) return static_cast<std::int16_t>(value - size);
  if (value < 0) return static_cast<std::int16_t>(value + size);
  return static_cast<std::int16_t>(value);
}

}  // namespace

Actor::Actor(Level& owner, MazeGrid& ownMaze, const std::int32_t& tick)
    : level(owner), maze(ownMaze), levelTick(tick) {}

// Both periods must be nonzero, as they divide the tick. A move and a frame change on the same
// tick raise Redraw twice but paint once, because clearing the bit is what draws.
void Actor::Advance() {
  if (IsCentred()) Think();
  if (levelTick % movePeriod == 0) MovePixel();
  if (levelTick % animPeriod == 0) NextFrame();
  if (HasBits(Redraw)) Signal(Redraw, false);
}

void Actor::MovePixel() {
  if (CanMove(direction)) {
    switch (direction) {
      case DirRight:
        // The hand-over changes the cell but not the place on screen: cell 3 with offset 5 is
        // pixel 35, and so is cell 4 with offset -5. From centre to centre thus takes 11 moves for
        // 10 pixels.
        if (subX == 5) {
          subX = -5;
          ++x;
        } else {
          ++subX;
        }
        break;
      case DirLeft:
        if (subX == -5) {
          subX = 5;
          --x;
        } else {
          --subX;
        }
        break;
      case DirUp:
        if (subY == -5) {
          subY = 5;
          --y;
        } else {
          --subY;
        }
        break;
      case DirDown:
        if (subY == 5) {
          subY = -5;
          ++y;
        } else {
          ++subY;
        }
        break;
      default:  // DirNone, and the letter codes, which no heading ever holds
        break;
    }
  } else {
    // Blocked: only the way into the centre of the cell already entered is left.
    switch (direction) {
      case DirRight:
        if (subX < 0) ++subX;
        break;
      case DirLeft:
        if (subX > 0) --subX;
        break;
      case DirUp:
        if (subY > 0) --subY;
        break;
      case DirDown:
        if (subY < 0) ++subY;
        break;
      default:
        break;
    }
  }
  // Raised even if nothing moved. The cell may still be one step off the grid here; it is wrapped
  // before Advance paints.
  Signal(Redraw, true);
  x = wrapped(x, MazeColumns);
  y = wrapped(y, MazeRows);
}

void Actor::NextFrame() {
  frame = frame >= 3 ? 0 : static_cast<std::uint8_t>(frame + 1);
  Signal(Redraw, true);
}

// The edge test comes first, so the maze is never read outside the grid.
bool Actor::CanMove(std::uint8_t dir) const {
  switch (dir) {
    case DirRight:
    case DirKeyD:
      return x == MazeColumns - 1 || passable.contains(maze.at(x + 1, y));
    case DirLeft:
    case DirKeyA:
      return x == 0 || passable.contains(maze.at(x - 1, y));
    case DirUp:
    case DirKeyW:
      return y == 0 || passable.contains(maze.at(x, y - 1));
    case DirDown:
    case DirKeyX:
      return y == MazeRows - 1 || passable.contains(maze.at(x, y + 1));
    case DirNone:
      return true;
    default:
      return false;
  }
}

int Actor::DirIndex(std::uint8_t dir) {
  switch (dir) {
    case DirUp:
      return 1;
    case DirDown:
      return 2;
    case DirLeft:
      return 4;
    default:  // right, and standing still
      return 3;
  }
}

void Actor::Draw() {
  const TileImage& sprite = SpriteFor(DirIndex(direction), frame);
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      // Transparent pixels are filled in from the maze, so the square is written whole and the
      // previous pose inside it needs no erasing.
      std::uint8_t colour = sprite[r * 10 + c];
      if (colour == 0) colour = UnderPixel(c + subX, r + subY);
      PutPixelWrapped(x * 10 + subX + c, y * 10 + subY + r, colour);
    }
  }
}

std::uint8_t Actor::UnderPixel(int px, int py) const {
  int cx = x;
  int cy = y;
  // An offset square reaches into a neighbouring cell: px -2 becomes column 8 of the cell to the
  // left, which at column 0 wraps to the far side.
  if (px < 0) {
    --cx;
    px += 10;
  } else if (px > 9) {
    ++cx;
    px -= 10;
  }
  if (py < 0) {
    --cy;
    py += 10;
  } else if (py > 9) {
    ++cy;
    py -= 10;
  }
  cx = wrapped(cx, MazeColumns);
  cy = wrapped(cy, MazeRows);
  std::uint8_t colour = tileImageFor(maze.at(cx, cy))[py * 10 + px];
  // Colour 0 in a tile shows the background picture at the same screen position; where that
  // picture is too short, 0 stays.
  if (colour == 0 && currentBackground) {
    const std::size_t at = static_cast<std::size_t>(cy * 10 + py) * FrameWidth + cx * 10 + px;
    if (at < currentBackground->size()) colour = (*currentBackground)[at];
  }
  return colour;
}

void Actor::SetBits(std::uint8_t code, bool on) {
  if (on) {
    stateBits |= code;
  } else {
    stateBits &= static_cast<std::uint8_t>(~code);
  }
  // Only the exact code Redraw paints, not a mask that includes it, and it does so even if the bit
  // was already clear.
  if (code == Redraw && !on) Draw();
}

// Sets the cell only; offsets and heading are left as they are.
void Actor::PlaceOnHome(std::int16_t homeX, std::int16_t homeY) {
  const bool present = insideMaze(homeX, homeY);
  x = present ? homeX : 0;
  y = present ? homeY : 0;
}

void PutPixelWrapped(int px, int py, std::uint8_t colour) {
  // Wrapping must precede the unsigned casts, which would turn -5 into 65531.
  px = wrapped(px, FrameWidth);
  py = wrapped(py, FrameHeight);
  putPixel13(static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py), colour);
}

}  // namespace nib
