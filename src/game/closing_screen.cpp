// SPDX-License-Identifier: GPL-2.0-or-later
// The closing band that stays on the text screen (and the terminal) when the game ends.
#include "game/closing_screen.h"

#include <string>

#include "game/write_line.h"
#include "screen/video.h"
#include "sound/music.h"
#include "world/world_resources.h"

namespace nib {

namespace {
constexpr int RuleLength = 47;
constexpr char WebAddress[] = "https://nibblot2.example/";
}  // namespace

void EndOfGame() {
  currentBackground.reset();
  StopMusic();
  setBiosVideoMode(BiosModeText);  // which brings the normal cursor back

  WriteLine(0, 0, "", 0x1F);
  WriteLine(0, 1, " Nibblot 2 - Maze Madness", 0x1F);
  WriteLine(0, 2, std::string(RuleLength, '\xC4'), 0x1F);
  WriteLine(0, 3, "", 0x1E);
  WriteLine(0, 4, " This game is free: play it and share it. Programmed by the Nibblot 2 team.",
            0x1F);
  WriteLine(0, 5, " Graphics, sounds and music drawn and composed by the Nibblot 2 team.", 0x1F);
  WriteLine(0, 6, " Handed out by the Nibblot 2 project, at home on the web at:", 0x1F);
  WriteLine(0, 7, "", 0x1E);
  WriteLine(14, 7, WebAddress, 0x1E);
  setCursorPosition(0, 8);  // the shell's prompt follows below the band
}

}  // namespace nib
