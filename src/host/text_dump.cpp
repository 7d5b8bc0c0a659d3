// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen a program leaves behind, as UTF-8 lines for standard output.
#include "host/text_dump.h"

#include <cstdio>

#include "host/terminal.h"
#include "machine/cp437.h"

namespace nib {

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr std::uint8_t DefaultAttribute = 0x07;  // light grey on black, what the BIOS clears to

// The PC orders its colours blue-green-red, ANSI red-green-blue.
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// 00h and FFh draw nothing, like the space.
bool blank(std::uint8_t ch) {
  return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

// Light grey on black is left to the terminal's own colours, so plain text looks as the
// user's other text does; every other attribute is spelt out in full.
void appendSgr(std::string& out, std::uint8_t attr) {
  if (attr == DefaultAttribute) {
    out += "\x1b[0m";
    return;
  }
  const int fg = (attr & 8 ? 90 : 30) + AnsiColour[attr & 7];
  const int bg = 40 + AnsiColour[(attr >> 4) & 7];
  out += "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg);
  if (attr & 0x80) out += ";5";
  out += "m";
}

void appendChar(std::string& out, std::uint8_t ch) {
  if (ch == 0) {
    out += ' ';
  } else {
    appendUtf8(out, cp437ToUnicode(ch));
  }
}

}  // namespace

std::string textScreenToUtf8(const std::uint8_t* cells, bool ansiColours) {
  const auto ch = [cells](int row, int column) { return cells[(row * Columns + column) * 2]; };
  const auto attr = [cells](int row, int column) {
    return cells[(row * Columns + column) * 2 + 1];
  };
  int rows = 0;
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      if (!blank(ch(row, column)) || attr(row, column) != DefaultAttribute) rows = row + 1;
    }
  }
  std::string out;
  for (int row = 0; row < rows; ++row) {
    if (ansiColours) {
      int current = DefaultAttribute;  // each row starts after a reset
      for (int column = 0; column < Columns; ++column) {
        if (attr(row, column) != current) {
          current = attr(row, column);
          appendSgr(out, attr(row, column));
        }
        appendChar(out, ch(row, column));
      }
      out += "\x1b[0m";
    } else {
      int width = Columns;
      while (width > 0 && blank(ch(row, width - 1))) --width;
      for (int column = 0; column < width; ++column) appendChar(out, ch(row, column));
    }
    out += '\n';
  }
  return out;
}

void reportOutcome(const ProgramOutcome& outcome) {
  if (outcome.endedInText) {
    const std::string dump = textScreenToUtf8(outcome.text.data(), prepareTerminalOutput());
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    std::fflush(stdout);
  }
  if (!outcome.error.empty()) std::fprintf(stderr, "%s\n", outcome.error.c_str());
  if (!outcome.hint.empty()) std::fprintf(stderr, "%s\n", outcome.hint.c_str());
}

}  // namespace nib
