// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game on the headless machine: start-up screen, the level sequence with its screens,
// being caught, Esc, the pause, the closing band, and a failed start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/between_screens.h"
#include "game/game_state.h"
#include "game/startup.h"
#include "game_fixture.h"
#include "host/audio_mixer.h"
#include "level/level_file.h"
#include "level/maze.h"
#include "machine/heap_model.h"
#include "machine/runner.h"
#include "machine_fixture.h"
#include "posix_only.h"
#include "screen/font.h"
#include "screen/keyboard.h"
#include "screen/timing.h"
#include "screen/video.h"
#include "sound/sound_effects.h"
#include "world/bonus.h"
#include "world/distance_map.h"
#include "world/level.h"
#include "world/random.h"
#include "world/world_fixture.h"
#include "world/world_resources.h"

namespace nib {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t ScanSpace = 0x39, ScanEsc = 0x01, ScanF12 = 0x58, ScanRight = 0x4D;
constexpr std::uint64_t Second = 1000000;
// Long enough after a level-number key for the level to be built and faded in.
constexpr std::uint64_t IntoPlay = 4 * Second;

// Row `row` of a text screen's cells (character, attribute pairs) as text.
std::string rowText(std::span<const std::uint8_t> cells, int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += static_cast<char>(cells[(row * 80 + c) * 2]);
  return s;
}
std::string rowText(const ProgramOutcome& o, int row) {
  return rowText(o.text, row);
}

std::string padded(const std::string& text, std::size_t width = 80) {
  return text + std::string(width - text.size(), ' ');
}

// What the program showed each time it blocked for a key.
struct Stop {
  enum Kind { Text, LevelNumber, WorldChange } kind;
  int level;  // levelIndex at the time
  bool worldOne;
  std::vector<std::uint8_t> text;  // the text screen, for Text stops
};

// Runs the game in a copy of the data set, answering every key wait with Space and, after a
// level-number screen, doing what `inLevel` says at a time inside play.
class GameProgramTest : public GameDataTest {
 protected:
  enum class InLevel { Nothing, F12, Esc };

  // Decides, at each level-number screen (by level index), what happens inside the level.
  std::function<InLevel(int)> plan = [](int) { return InLevel::F12; };
  std::function<void(const Stop&)> onStop;

  // A new start inside one test, for tables that run the game once a row.
  void startAfresh() {
    resetProgramState();
    stops.clear();
  }
  // A start with `name` as the data set has it, for rows that spoil it.
  void startAfreshWith(const std::string& name, const Bytes& good) {
    startAfresh();
    fs::remove_all(name);
    put(name, good);
  }

  ProgramOutcome run() {
    backend.onBlockedWait([this] {
      const Display& d = machine().display;
      Stop stop{Stop::Text, levelIndex, worldOne, {}};
      if (d.mode == VideoMode::Graphics) {
        stop.kind = std::memcmp(d.dac.data(), startPalette.data(), startPalette.size()) == 0
                        ? Stop::LevelNumber
                        : Stop::WorldChange;
      } else {
        stop.text.assign(d.text.begin(), d.text.end());
      }
      stops.push_back(stop);
      if (onStop) onStop(stop);
      if (backend.quitRequested()) return;
      backend.bytesOnWait({ScanSpace, ScanSpace | 0x80});
      if (stop.kind != Stop::LevelNumber) return;
      const std::uint64_t at = backend.now() + IntoPlay;
      switch (plan(levelIndex)) {
        case InLevel::F12:
          backend.scheduleBytes(at, {ScanF12});
          backend.scheduleBytes(at + 50000, {ScanF12 | 0x80});
          break;
        case InLevel::Esc:
          backend.scheduleBytes(at, {ScanEsc});
          backend.scheduleBytes(at + 50000, {ScanEsc | 0x80});
          break;
        case InLevel::Nothing:
          break;
      }
    });
    return runProgram(backend, GameMain);
  }

  std::vector<int> levelNumberScreens() const {
    std::vector<int> shown;
    for (const Stop& s : stops) {
      if (s.kind == Stop::LevelNumber) shown.push_back(s.level + 1);
    }
    return shown;
  }

  void expectClosingBand(const ProgramOutcome& o) {
    ASSERT_TRUE(o.endedInText);
    EXPECT_EQ(rowText(o, 0), padded(""));
    EXPECT_EQ(rowText(o, 1), padded(" Nibblot 2 - Maze Madness"));
    EXPECT_EQ(rowText(o, 2), padded(std::string(47, '\xC4')));
    EXPECT_EQ(rowText(o, 3), padded(""));
    EXPECT_EQ(rowText(o, 6).find_last_not_of(' '), rowText(o, 6).find(':'));
    EXPECT_EQ(rowText(o, 7).find_first_not_of(' '), 14u);
    const std::uint8_t attributes[8] = {0x1F, 0x1F, 0x1F, 0x1E, 0x1F, 0x1F, 0x1F, 0x1E};
    for (int row = 0; row < 8; ++row) {
      for (int c = 0; c < 80; ++c) {
        ASSERT_EQ(o.text[(row * 80 + c) * 2 + 1], attributes[row]) << row << ", " << c;
      }
    }
    EXPECT_EQ(rowText(o, 8), padded(""));
  }

  // A level file whose first level is `record`; the others are copies of it.
  void writeLevels(const LevelRecord& record) {
    LevelSet set{};
    set.fill(record);
    writeLevelFile("NIBBLOT.VEL", set);
  }

  AudioMixer::CommandCounts audioCounts() { return backend.audio()->commandCounts(); }

  HeadlessBackend backend;
  std::vector<Stop> stops;
};

TEST_F(GameProgramTest, ClearingEveryLevelShowsTenLevelNumbersAndTheWorldChangeOnce) {
  Palette secondWorld{};
  onStop = [&](const Stop& s) {
    if (s.kind == Stop::WorldChange) secondWorld = worldPalette;
  };
  const ProgramOutcome o = run();
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(levelNumberScreens(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  // The world change comes once, after level 4 was cleared and before level 5's number.
  std::vector<Stop::Kind> kinds;
  for (const Stop& s : stops) kinds.push_back(s.kind);
  ASSERT_EQ(kinds.size(), 12u);
  EXPECT_EQ(kinds[0], Stop::Text);
  EXPECT_EQ(kinds[5], Stop::WorldChange);
  EXPECT_EQ(stops[5].level, 4);
  for (std::size_t i : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(kinds[i], Stop::LevelNumber);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(stops[i].worldOne) << "stop " << i;
  for (std::size_t i = 6; i < stops.size(); ++i) EXPECT_FALSE(stops[i].worldOne);

  // The second world's own palette was loaded, from its file.
  Palette fromFile{};
  std::ifstream("WORLD2.COL", std::ios::binary)
      .read(reinterpret_cast<char*>(fromFile.data()), fromFile.size());
  EXPECT_EQ(secondWorld, fromFile);
  EXPECT_FALSE(worldOne);
  EXPECT_EQ(levelIndex, 10);
  expectClosingBand(o);

  // Ten levels: each started with a sound after its roar and a tune, and its tune faded.
  const AudioMixer::CommandCounts counts = audioCounts();
  EXPECT_EQ(counts.musicFades, 10);
  EXPECT_EQ(counts.musicStops, 1);
  EXPECT_GE(counts.musicStarts, 10);
  EXPECT_GE(counts.samples, 20);
}

TEST_F(GameProgramTest, EscInLevelThreeEndsTheGameAfterItsFade) {
  plan = [](int index) { return index == 2 ? InLevel::Esc : InLevel::F12; };
  const ProgramOutcome o = run();
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(levelNumberScreens(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(lastResult, RunQuit);
  EXPECT_EQ(levelIndex, 3);
  expectClosingBand(o);
  // The fade-out of the third level ran to black before the text screen came back.
  EXPECT_EQ(audioCounts().musicFades, 3);
}

TEST_F(GameProgramTest, ACaughtNibblotPlaysTheSameLevelOnWithItsFoodStillEaten) {
  LevelRecord record;
  record.maze = mazeFromText({
      "################################",
      "#N....M#########################",
      "################################",
      "#.##############################",
  });
  record.counts = {1, 0, 0, 0};
  writeLevels(record);

  int attempts = 0;
  std::vector<TileCode> eatenCellAtStart;
  backend.onPresent([&, wasBlack = true](const Display& d) mutable {
    // An attempt starts when the maze fades in from black.
    const bool black =
        d.mode != VideoMode::Graphics ||
        std::all_of(d.dac.begin(), d.dac.end(), [](std::uint8_t v) { return v == 0; });
    if (wasBlack && !black && d.dac != startPalette) {
      ++attempts;
      eatenCellAtStart.push_back(theLevelSet()[0].maze.at(2, 1));
    }
    wasBlack = black;
  });
  plan = [](int) { return InLevel::Nothing; };
  onStop = [this](const Stop& s) {
    if (s.kind != Stop::LevelNumber) return;
    // Right held from the start, repeating as a held key does, so that it is there from the
    // first tick of every attempt; after a few attempts Esc, held and repeating too, so that one
    // repeat lands inside play rather than in a fade between attempts.
    for (std::uint64_t t = 0; t < 60 * Second; t += Second / 10) {
      backend.scheduleBytes(backend.now() + t, {0xE0, ScanRight});
    }
    for (std::uint64_t t = 20; t < 60; ++t) {
      backend.scheduleBytes(backend.now() + t * Second, {ScanEsc});
    }
  };
  const ProgramOutcome o = run();
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(levelNumberScreens(), (std::vector<int>{1}));
  EXPECT_EQ(lastResult, RunQuit);
  ASSERT_GE(attempts, 2);
  EXPECT_EQ(eatenCellAtStart[0], TileFood);
  for (std::size_t i = 1; i < eatenCellAtStart.size(); ++i) {
    EXPECT_EQ(eatenCellAtStart[i], TileNothing) << "attempt " << i + 1;
  }
  EXPECT_EQ(theLevelSet()[0].maze.at(1, 3), TileFood);  // out of reach, so never cleared
  // One tune for the level, never restarted; faded once, by the Esc.
  const AudioMixer::CommandCounts counts = audioCounts();
  EXPECT_EQ(counts.musicStarts, 1);
  EXPECT_EQ(counts.musicFades, 1);
  // The roar, the level's sound, and the caught sound once per catch.
  EXPECT_EQ(counts.samples, 2 + (attempts - 1));
  expectClosingBand(o);
}

TEST_F(GameProgramTest, TheLevelDrawsItsBackgroundThenSoundThenMusic) {
  LevelRecord record;
  record.maze = mazeFromText({"#N.#"});  // no Mousnters: nothing else draws before the level
  writeLevels(record);
  for (bool card : {true, false}) {
    SCOPED_TRACE(card ? "with a card" : "without a card");
    for (std::uint32_t seed : {1u, 7u, 12345u, 0x0A0B0C0Du}) {
      startAfresh();
      HeadlessBackend fresh;
      if (!card) fresh.removeAudio();
      fresh.setTimeOfDay(seed);
      std::uint32_t before = 0, after = 0;
      BackgroundBlock shown;
      fresh.onBlockedWait([&] {
        fresh.bytesOnWait({ScanSpace, ScanSpace | 0x80});
        if (machine().display.mode != VideoMode::Graphics) return;
        before = randomGenerator().SeedValue();
        fresh.scheduleBytes(fresh.now() + IntoPlay, {ScanEsc});  // leaves once in play
      });
      fresh.onPresent([&](const Display&) {
        if (currentBackground && !shown) {
          shown = currentBackground;
          after = randomGenerator().SeedValue();
        }
      });
      runProgram(fresh, GameMain);
      RandomGenerator expected(before);
      const std::uint16_t background = expected.Next(2);
      if (card) {
        expected.Next(2);  // the sound
        expected.Next(2);  // the tune
      }
      EXPECT_EQ(after, expected.SeedValue()) << "seed " << seed;
      ASSERT_TRUE(shown);
      // Each background slot holds its own picture, so the pointer tells which was drawn.
      EXPECT_EQ(shown, backgroundPictures[background]) << "seed " << seed;
    }
  }
}

TEST_F(GameProgramTest, PInPlayPausesWithTheMazeColoursPulsingUntilAKey) {
  constexpr std::uint8_t ScanP = 0x19;
  plan = [](int) { return InLevel::Nothing; };
  std::uint64_t pauseAt = 0;
  onStop = [&](const Stop& s) {
    if (s.kind != Stop::LevelNumber || s.level != 0) return;
    pauseAt = backend.now() + IntoPlay;
    backend.scheduleBytes(pauseAt, {ScanP});
    backend.scheduleBytes(pauseAt + 50000, {ScanP | 0x80});
    backend.scheduleBytes(pauseAt + 2 * Second, {ScanSpace, ScanSpace | 0x80});  // ends the pause
    backend.scheduleBytes(pauseAt + 3 * Second, {ScanEsc});
  };
  // In play the maze's colours stay lit; only the pause darkens them, over its first second.
  int pausedFrames = 0;
  backend.onPresent([&](const Display& d) {
    if (pauseAt == 0 || backend.now() < pauseAt + Second / 10 || backend.now() > pauseAt + Second)
      return;
    pausedFrames +=
        std::all_of(d.dac.begin(), d.dac.begin() + 241 * 3, [](std::uint8_t v) { return v == 0; });
  });
  const ProgramOutcome o = run();
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_GE(pausedFrames, 1);
  EXPECT_EQ(lastResult, RunQuit);
  EXPECT_EQ(levelNumberScreens(), (std::vector<int>{1}));
}

TEST_F(GameProgramTest, WithoutASoundCardNothingSoundsAndTheGameStillEnds) {
  backend.removeAudio();
  plan = [](int index) { return index == 4 ? InLevel::Esc : InLevel::F12; };
  const ProgramOutcome o = run();
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_FALSE(SoundCardPresent);
  EXPECT_EQ(levelNumberScreens(), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(rowText(stops[0].text, 4), padded(padded("Sound card: ", 20) + "Not found."));
  expectClosingBand(o);
}

TEST_F(GameProgramTest, StartUpScreenRowsColumnsAndAttributes) {
  struct Row {
    const char* what;
    bool card;
    std::size_t largest, free;
    std::vector<std::pair<int, std::string>> rows;  // row, its whole text
  };
  const std::string title = " Nibblot 2 - Maze Madness system operation.";
  const Row rows[] = {
      {"card, plenty of memory",
       true,
       600000,
       600000,
       {{0, title},
        {4, padded("Sound card: ", 20) + "Base port address 220h."},
        {5, padded("Memory aviable", 20) + "600000 bytes"},
        {6, "Loading graphics..."},
        {8, ""},
        {10, "If the computer gets stuck see NIBBLOT.DOC for bugs."},
        {12, "Press any key . . ."}}},
      {"no card, low memory",
       false,
       600000,
       400000,
       {{4, padded("Sound card: ", 20) + "Not found."},
        {5, padded("Memory aviable", 20) + "400000 bytes"},
        {8, "Low memory warning!! There is not enough memory to load all the grapihcs!"},
        {9, "Minimum memory recomeded 362860"},
        {12, "Press any key . . ."}}},
  };
  const std::vector<std::pair<int, std::vector<std::uint8_t>>> attributes = {
      {0, {0x1F}}, {4, {0x07, 0x0F}}, {5, {0x07, 0x0F}}, {6, {0x07}}, {10, {0x87}}, {12, {0x07}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    startAfresh();
    HeadlessBackend fresh;
    if (!r.card) fresh.removeAudio();
    limitHeapForTesting(r.largest, r.free);
    std::vector<std::uint8_t> shown;
    fresh.onBlockedWait([&] {
      shown.assign(machine().display.text.begin(), machine().display.text.end());
      fresh.requestQuit();
    });
    const ProgramOutcome o = runProgram(fresh, GameMain);
    EXPECT_EQ(o.exitCode, 0);
    ASSERT_EQ(shown.size(), o.text.size());
    for (const auto& [row, text] : r.rows) EXPECT_EQ(rowText(shown, row), padded(text)) << row;
    for (const auto& [row, inks] : attributes) {
      const std::uint8_t first = shown[row * 160 + 1], right = shown[row * 160 + 79 * 2 + 1];
      EXPECT_EQ(first, inks.front()) << "row " << row;
      const std::uint8_t last = row == 4 && !r.card ? 0x07 : inks.back();  // "Not found."
      EXPECT_EQ(right, last) << "row " << row;  // the text's blanks run to column 79
    }
    if (!r.card) {
      EXPECT_EQ(shown[8 * 160 + 1], 0x84);
      EXPECT_EQ(shown[9 * 160 + 1], 0x04);
    }
  }
}

TEST_F(GameProgramTest, TooLittleMemoryAbortsAfterTheStartPicture) {
  // What the start picture takes: its 4-byte head and its pixels.
  const std::size_t pictureBytes = 4 + fs::file_size("SCREEN.CEL") - 800;
  limitHeapForTesting(pictureBytes + 669, 600000);
  const ProgramOutcome o = run();
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(rowText(o, 0), padded("Not enough memory. Aborting."));
  EXPECT_EQ(rowText(o, 1), padded(""));
  EXPECT_TRUE(stops.empty()) << "no key is waited for";
  EXPECT_GE(backend.now(), 1500000u) << "the message stays 1.5 seconds";
  EXPECT_LT(backend.now(), 1520000u);
  EXPECT_EQ(soundTable, nullptr) << "no world is loaded";

  // One byte more and the start goes on to its key.
  resetProgramState();
  HeadlessBackend fresh;
  limitHeapForTesting(pictureBytes + 670, 600000);
  bool waited = false;
  fresh.onBlockedWait([&] {
    waited = true;
    fresh.requestQuit();
  });
  runProgram(fresh, GameMain);
  EXPECT_TRUE(waited);
}

TEST_F(GameProgramTest, AMissingOrWrongLevelFileStopsTheStartWithItsName) {
  struct Row {
    const char* what;
    std::function<void()> prepare;
    int exitCode;
    std::string error;
    bool needsPosix = false;
  };
  const Row rows[] = {
      {"missing", [] { fs::remove("NIBBLOT.VEL"); }, 2,
       "Runtime error 2: open NIBBLOT.VEL: No such file or directory"},
      {"a FIFO",
       [] {
         fs::remove("NIBBLOT.VEL");
         ASSERT_TRUE(makeFifo("NIBBLOT.VEL"));
       },
       2, "Runtime error 2: open NIBBLOT.VEL: No such file or directory", true},
      {"a folder",
       [] {
         fs::remove("NIBBLOT.VEL");
         fs::create_directory("NIBBLOT.VEL");
       },
       21, "Runtime error 21: open NIBBLOT.VEL: Is a directory"},
      {"a maze file", [] { writeMazeFile("NIBBLOT.VEL", MazeGrid{}); }, 1,
       "Runtime error 1: read NIBBLOT.VEL: not a level file"},
      {"short", [] { ScratchDirTest::put("NIBBLOT.VEL", Bytes(10, 0)); }, 1,
       "Runtime error 1: read NIBBLOT.VEL: not a level file"},
      {"right header, body cut short",
       [] {
         Bytes bytes = contents("NIBBLOT.VEL");
         bytes.resize(3000);
         ScratchDirTest::put("NIBBLOT.VEL", bytes);
       },
       100, ""},
  };
  const Bytes good = contents("NIBBLOT.VEL");
  for (const Row& r : rows) {
    if (skipPosixRow(r.needsPosix, r.what)) continue;
    SCOPED_TRACE(r.what);
    startAfreshWith("NIBBLOT.VEL", good);
    r.prepare();
    const ProgramOutcome o = run();
    EXPECT_EQ(o.exitCode, r.exitCode);
    if (!r.error.empty()) {
      EXPECT_EQ(o.error, r.error);
      ASSERT_TRUE(o.endedInText);
      EXPECT_EQ(rowText(o, 12).find("Cannot play: NIBBLOT.VEL: "), 0u) << rowText(o, 12);
      // The hint comes before the file is read, so that a read that hangs leaves it shown.
      EXPECT_EQ(rowText(o, 10), padded("If the computer gets stuck see NIBBLOT.DOC for bugs."));
      EXPECT_EQ(o.text[12 * 160 + 1], 0x04);
      EXPECT_EQ(stops.size(), 1u) << "one key to read the message, then the end";
    } else {
      EXPECT_EQ(o.error.rfind("Runtime error 100: read NIBBLOT.VEL: ", 0), 0u) << o.error;
    }
    EXPECT_EQ(levelNumberScreens(), std::vector<int>{});
  }
}

// A font that does not load stops the start at the start picture, the next file it reads: the
// sound-card, memory and loading rows are on the screen above the error.
TEST_F(GameProgramTest, AFontThatDoesNotLoadStopsTheStartAtTheStartPicture) {
  const struct {
    const char* what;
    Bytes font;
    int exitCode;
    std::string error;
  } rows[] = {
      {"missing", {}, 2, "Runtime error 2: open NIBBLOT.FNT: No such file or directory"},
      {"short", Bytes(100, 0xFF), 100, "Runtime error 100: read NIBBLOT.FNT: file ends early"},
  };
  const Bytes good = contents("NIBBLOT.FNT");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    startAfreshWith("NIBBLOT.FNT", good);
    if (r.font.empty())
      fs::remove("NIBBLOT.FNT");
    else
      put("NIBBLOT.FNT", r.font);
    const ProgramOutcome o = run();
    EXPECT_EQ(o.exitCode, r.exitCode);
    EXPECT_EQ(o.error, r.error);
    ASSERT_EQ(stops.size(), 1u) << "one key to read the message, then the end";
    const std::vector<std::uint8_t>& shown = stops[0].text;
    EXPECT_EQ(rowText(shown, 4).rfind("Sound card: ", 0), 0u);
    EXPECT_EQ(rowText(shown, 5).rfind("Memory aviable", 0), 0u);
    EXPECT_EQ(rowText(shown, 6), padded("Loading graphics..."));
    EXPECT_EQ(rowText(shown, 7), padded(r.error));
    EXPECT_EQ(rowText(shown, 10), padded("")) << "the start went past the start picture";
  }
}

TEST_F(GameProgramTest, TheStartPictureMustBeAFileAndMayBeWiderThanTheScreen) {
  struct Row {
    const char* what;
    std::function<void()> prepare;
    std::string error;  // empty: the game plays
    bool needsPosix = false;
  };
  const Row rows[] = {
      {"missing", [] { fs::remove("SCREEN.CEL"); },
       "Runtime error 2: open SCREEN.CEL: No such file or directory"},
      {"a FIFO, which would wait for a writer for ever",
       [] {
         fs::remove("SCREEN.CEL");
         ASSERT_TRUE(makeFifo("SCREEN.CEL"));
       },
       "Runtime error 2: open SCREEN.CEL: No such file or directory", true},
      {"200 bytes past the pixels: one column more",
       [] {
         Bytes bytes = contents("SCREEN.CEL");
         bytes.resize(bytes.size() + 200, 0x55);
         ScratchDirTest::put("SCREEN.CEL", bytes);
       },
       ""},
  };
  const Bytes good = contents("SCREEN.CEL");
  for (const Row& r : rows) {
    if (skipPosixRow(r.needsPosix, r.what)) continue;
    SCOPED_TRACE(r.what);
    startAfreshWith("SCREEN.CEL", good);
    r.prepare();
    plan = [](int) { return InLevel::Esc; };
    const ProgramOutcome o = run();
    EXPECT_EQ(o.error, r.error);
    EXPECT_EQ(o.exitCode, r.error.empty() ? 0 : 2);
    EXPECT_EQ(levelNumberScreens(), r.error.empty() ? std::vector<int>{1} : std::vector<int>{});
  }
}

TEST_F(GameProgramTest, ClosingTheWindowInPlayEndsTheGameWithItsClosingBand) {
  std::uint64_t quitAt = 0;
  onStop = [&](const Stop& s) {
    if (s.kind == Stop::LevelNumber && s.level == 1) quitAt = backend.now() + IntoPlay + Second;
  };
  plan = [](int index) { return index == 0 ? InLevel::F12 : InLevel::Nothing; };
  backend.onPresent([&](const Display&) {
    if (quitAt != 0 && backend.now() >= quitAt) backend.requestQuit();
  });
  const ProgramOutcome o = run();
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_TRUE(o.error.empty());
  EXPECT_EQ(levelNumberScreens(), (std::vector<int>{1, 2}));
  EXPECT_FALSE(keyboardInstalled());
  expectClosingBand(o);
  EXPECT_EQ(audioCounts().musicStops, 1);
}

// The pause on its own: the pulse over entries 0..240, a key to end it, KeyState cleared.
class PauseGameTest : public MachineTest {
 protected:
  PauseGameTest() {
    setBiosVideoMode(BiosModeGraphics);
    for (int i = 0; i < 768; ++i) worldPalette[i] = static_cast<std::uint8_t>(i % 64);
    blackPalette.fill(0);
    setPalette(worldPalette);
    installKeyboard();
  }
};

TEST_F(PauseGameTest, PulsesTheLowEntriesUntilAKeyThenResumesWithKeysCleared) {
  backend.scheduleBytes(0, {0xE0, 0x48});  // Up held while P is pressed
  delay(1);
  ASSERT_NE(KeyState[0x48], 0);

  std::vector<DacTable> shown;
  backend.onPresent([&](const Display& d) { shown.push_back(d.dac); });
  backend.scheduleBytes(backend.now() + 2500000, {ScanSpace, ScanSpace | 0x80});
  PauseGame();

  // Three fades of 64 frames: dark, light, dark; the key was waiting after the third.
  ASSERT_GE(shown.size(), 3u * 64);
  EXPECT_LE(shown.size(), 3u * 64 + 4);
  int darkFrames = 0, lightFrames = 0;
  for (const DacTable& dac : shown) {
    for (int i = 241 * 3; i < 768; ++i) ASSERT_EQ(dac[i], worldPalette[i]) << "entry " << i / 3;
    const bool dark =
        std::all_of(dac.begin(), dac.begin() + 241 * 3, [](auto v) { return v == 0; });
    const bool light = std::equal(dac.begin(), dac.begin() + 241 * 3, worldPalette.begin());
    darkFrames += dark;
    lightFrames += light && darkFrames > 0;
  }
  EXPECT_GE(darkFrames, 1);
  EXPECT_GE(lightFrames, 1) << "the light phase comes back to the world's colours";
  EXPECT_TRUE(keyboardInstalled());
  EXPECT_EQ(KeyState[0x48], 0);
  EXPECT_FALSE(biosKeyWaiting()) << "the key that ended the pause was read";
  EXPECT_TRUE(
      std::equal(machine.display.dac.begin(), machine.display.dac.end(), worldPalette.begin()));
}

}  // namespace
}  // namespace nib
