// SPDX-License-Identifier: GPL-2.0-or-later
// The base of everything that walks the maze: a cell and a pixel offset from its centre, move and
// animation periods, a heading, state bits, the tile codes it may enter, and the per-tick routine.
#pragma once

#include <cstdint>

#include "level/maze.h"
#include "world/world_resources.h"

namespace nib {

class Level;

// Headings are the keyboard scan codes of the arrow keys, and Space for standing still.
constexpr std::uint8_t DirUp = 72;
constexpr std::uint8_t DirDown = 80;
constexpr std::uint8_t DirLeft = 75;
constexpr std::uint8_t DirRight = 77;
constexpr std::uint8_t DirNone = 57;

// Letter keys that CanMove takes like the arrows.
constexpr std::uint8_t DirKeyW = 17;  // up
constexpr std::uint8_t DirKeyA = 30;  // left
constexpr std::uint8_t DirKeyD = 32;  // right
constexpr std::uint8_t DirKeyX = 45;  // down

class Actor {
 public:
  // Bits of stateBits.
  static constexpr std::uint8_t Redraw = 1;        // repaint the square at the end of the step
  static constexpr std::uint8_t Caught = 2;        // Nibblot caught; a Mousnter eaten
  static constexpr std::uint8_t Powered = 4;       // Nibblot's power mode
  static constexpr std::uint8_t AteMousnter = 16;  // Nibblot handling an eaten Mousnter

  // Cell (1, 2), centred, standing, periods 16 and 50, nothing passable. `maze` and `tick` are
  // the owning level's, given apart so that moving needs nothing else of it; the actor keeps
  // all three as plain references.
  Actor(Level& level, MazeGrid& maze, const std::int32_t& tick);
  virtual ~Actor() = default;
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  // Chooses `direction`; Advance calls it only while the actor is centred.
  virtual void Think() {}
  // One tick of work; every kind ends it with Advance.
  virtual void Step() { Advance(); }
  // The 10 x 10 picture, row by row, colour 0 transparent.
  virtual const TileImage& SpriteFor(int dirIndex, int frame) = 0;
  // Side effects of a state change; the base applies SetBits.
  virtual void Signal(std::uint8_t code, bool on) { SetBits(code, on); }
  // Power mode begins (on = false) or ends (on = true).
  virtual void PowerPace(bool on) { (void)on; }
  // Home cell, both offsets 0, starting heading, drawn.
  virtual void ResetToHome() = 0;

  void Advance();
  void MovePixel();
  void NextFrame();
  // May the actor leave its cell that way? Leaving the grid is always allowed.
  bool CanMove(std::uint8_t dir) const;
  bool IsCentred() const { return subX == 0 && subY == 0; }
  static int DirIndex(std::uint8_t dir);
  void Draw();
  // The maze colour under pixel (px, py), -5..14, measured from the top-left of the actor's cell.
  std::uint8_t UnderPixel(int px, int py) const;
  void SetBits(std::uint8_t code, bool on);
  bool HasBits(std::uint8_t mask) const { return (stateBits & mask) != 0; }

  Level& level;
  MazeGrid& maze;
  const std::int32_t& levelTick;
  std::int16_t x = 1;
  std::int16_t y = 2;
  std::int16_t subX = 0;  // -5..5, positive = right
  std::int16_t subY = 0;  // -5..5, positive = down
  std::int16_t movePeriod = 16;
  std::int16_t animPeriod = 50;
  std::uint8_t frame = 0;
  std::uint8_t direction = DirNone;
  std::uint8_t stateBits = 0;
  PassableSet passable;

 protected:
  // Puts the actor on a home cell; a home missing from the maze (outside the grid) gives (0, 0),
  // so that the actor never reads or writes outside the grid.
  void PlaceOnHome(std::int16_t homeX, std::int16_t homeY);
};

// Writes a pixel straight to the graphics frame, wrapping one screen width or height.
void PutPixelWrapped(int px, int py, std::uint8_t colour);

}  // namespace nib
