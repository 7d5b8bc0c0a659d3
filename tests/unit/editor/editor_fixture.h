// SPDX-License-Identifier: GPL-2.0-or-later
// The editor on a headless machine: tile pictures in known colours,
// keys typed as the scan-code bytes a keyboard sends, and readers for the planar frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/editor_draw.h"
#include "editor/editor_screen.h"
#include "editor/editor_text.h"
#include "level/maze.h"
#include "machine_fixture.h"
#include "scratch_dir.h"
#include "sound/sound_effects.h"
#include "world/distance_map.h"
#include "world/level.h"
#include "world/random.h"
#include "world/world_resources.h"

namespace nib {

// Tile image i is solid colour EditorTileBase + i, so every pixel tells which picture it shows.
constexpr std::uint8_t EditorTileBase = 100;

// Set-1 make codes the tests press.
namespace scan {
constexpr std::uint8_t Esc = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C, Ctrl = 0x1D,
                       LeftShift = 0x2A, Alt = 0x38, Space = 0x39, F1 = 0x3B, KeypadMinus = 0x4A,
                       KeypadPlus = 0x4E, Up = 0x48, Down = 0x50, Left = 0x4B, Right = 0x4D,
                       Insert = 0x52, Delete = 0x53, Comma = 0x33, Period = 0x34, T = 0x14,
                       V = 0x2F, X = 0x2D, R = 0x13, I = 0x17, S = 0x1F, L = 0x26, M = 0x32;
constexpr std::uint8_t F(int n) {
  return static_cast<std::uint8_t>(F1 + n - 1);  // F1..F10
}
constexpr std::uint8_t Digit(int d) {
  return static_cast<std::uint8_t>(d == 0 ? 0x0B : 0x01 + d);
}
}  // namespace scan

using KeyBytes = std::vector<std::uint8_t>;

inline KeyBytes tap(std::uint8_t make) {
  return {make, static_cast<std::uint8_t>(make | 0x80)};
}
// A key of the grey block, which sends E0 before each byte.
inline KeyBytes tapGrey(std::uint8_t make) {
  return {0xE0, make, 0xE0, static_cast<std::uint8_t>(make | 0x80)};
}
inline KeyBytes held(std::uint8_t modifier, const KeyBytes& inner) {
  KeyBytes bytes(inner.size() + 2);
  bytes.front() = modifier;
  std::copy(inner.begin(), inner.end(), bytes.begin() + 1);
  bytes.back() = static_cast<std::uint8_t>(modifier | 0x80);
  return bytes;
}
inline KeyBytes withAlt(std::uint8_t make) {
  return held(scan::Alt, tap(make));
}
inline KeyBytes withCtrl(std::uint8_t make) {
  return held(scan::Ctrl, tap(make));
}
inline KeyBytes withShift(std::uint8_t make) {
  return held(scan::LeftShift, tap(make));
}

// The keys that type one character of a name or a number on a US keyboard.
inline KeyBytes typeChar(char c) {
  static const std::string row1 = "qwertyuiop", row2 = "asdfghjkl", row3 = "zxcvbnm";
  if (c >= '1' && c <= '9') return tap(scan::Digit(c - '0'));
  if (c == '0') return tap(scan::Digit(0));
  if (c >= 'A' && c <= 'Z') return withShift(typeChar(static_cast<char>(c - 'A' + 'a'))[0]);
  if (row1.find(c) != std::string::npos) return tap(static_cast<std::uint8_t>(0x10 + row1.find(c)));
  if (row2.find(c) != std::string::npos) return tap(static_cast<std::uint8_t>(0x1E + row2.find(c)));
  if (row3.find(c) != std::string::npos) return tap(static_cast<std::uint8_t>(0x2C + row3.find(c)));
  switch (c) {
    case '.':
      return tap(scan::Period);
    case ',':
      return tap(scan::Comma);
    case ' ':
      return tap(scan::Space);
    case '-':
      return tap(0x0C);
    case '/':
      return tap(0x35);
    case '$':
      return withShift(scan::Digit(4));
    case '+':
      return withShift(0x0D);
  }
  ADD_FAILURE() << "no key types '" << c << "'";
  return {};
}

class EditorTest : public MachineTest {
 protected:
  EditorTest() { prepareEditorScreen(); }

  // A fresh start inside one test, for tests that compare runs.
  void resetAll() {
    resetProgramState();
    prepareEditorScreen();
  }

  void prepareEditorScreen() {
    for (int i = 0; i < TileImageCount; ++i) {
      tileImages[i].fill(static_cast<std::uint8_t>(EditorTileBase + i));
    }
    captureVgaFont();
    setEditorMode();
    putPixelProc = plotPlanar;
  }

  // Each call is what one key sends; it arrives the next time the editor waits for input.
  void press(const KeyBytes& bytes) { backend.bytesOnWait(bytes); }
  void typeText(const std::string& text) {
    for (char c : text) press(typeChar(c));
  }
  // F4, the old name deleted, the new one, Enter.
  void nameFile(const std::string& name) {
    press(tap(scan::F(4)));
    for (int i = 0; i < FileNameMax; ++i) press(tap(scan::Backspace));
    typeText(name);
    press(tap(scan::Enter));
  }

  // Runs the command loop until the keys run out.
  EditorState run() { return runEditor(); }

  std::uint8_t px(int x, int y) const { return machine.display.planarPixel(x, y); }

  // Whether `text` stands at (x, y) in ink on paper, pixel for pixel as drawEditorText draws it.
  ::testing::AssertionResult textAt(int x, int y, const std::string& text, std::uint8_t ink,
                                    std::uint8_t paper) const {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<std::uint8_t>(text[i]);
      for (int row = 0; row < 16; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
          const bool set = (editorFont[16 * c + row] >> (7 - bit)) & 1;
          const int gx = x + 8 * static_cast<int>(i) + 1 + bit, gy = y + 1 + row;
          const std::uint8_t want = set ? ink : paper;
          if (px(gx, gy) != want) {
            return ::testing::AssertionFailure()
                   << "character " << i << " ('" << text[i] << "') of \"" << text << "\": pixel ("
                   << gx << ", " << gy << ") is " << int(px(gx, gy)) << ", not " << int(want);
          }
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The colours of the cell (c, r) of the maze view, row by row.
  std::vector<std::uint8_t> cellPixels(int c, int r) const {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) out.push_back(px(cellLeft(c) + x, cellTop(r) + y));
    }
    return out;
  }
  bool cellIsSolid(int c, int r, std::uint8_t colour) const {
    for (std::uint8_t p : cellPixels(c, r)) {
      if (p != colour) return false;
    }
    return true;
  }
};

// The editor with a fresh current directory, as it runs in the data directory, so that file
// names stay short. Removed afterwards.
class EditorFileTest : public EditorTest {
 protected:
  void SetUp() override {
    dir = freshTempDir("nibblot-editor");
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }

  static void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::uint8_t> contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Level 2 changed with keys, as a designer does before saving: a Wall at (0, 0), Normal 3.
  void makeALevel() {
    press(withAlt(scan::Digit(2)));
    press(typeChar('1'));
    press(tap(scan::Space));
    press(tap(scan::F(5)));
    press(tap(scan::Backspace));
    press(typeChar('3'));
    press(tap(scan::Enter));
  }

  std::filesystem::path dir, previous;
};

}  // namespace nib
