// SPDX-License-Identifier: GPL-2.0-or-later
// The key tables and the commands. The full-code table is tried first, in its order; a key that
// matches none of it is tried by its character code alone.
#include "editor/editor_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "editor/editor_draw.h"
#include "editor/editor_help.h"
#include "editor/editor_play.h"
#include "editor/editor_screen.h"
#include "editor/editor_text.h"
#include "level/level_file.h"
#include "machine/machine.h"
#include "machine/runtime_error.h"
#include "screen/keyboard.h"

namespace nib {

namespace {

enum class Command : std::uint8_t {
  Nothing,
  Blink,
  PreviousLevel,
  NextLevel,
  GoToLevel,
  ToggleUserMode,
  ToggleDrawMode,
  SaveLevelFile,
  SaveMazeFile,
  Load,
  EditFileName,
  EditCount,
  CopyMaze,
  PasteMaze,
  FillMaze,
  PickTile,
  SelectTile,
  PreviousTile,
  NextTile,
  PlaceTile,
  MoveUp,
  MoveDown,
  MoveRight,
  MoveLeft,
  Preview,
  TestPlay,
  Redraw,
  Help,
  Quit,
};

struct KeyRow {
  std::uint16_t key;
  Command command;
  std::uint8_t arg = 0;   // the level, count byte or tile the command takes
  std::string_view name;  // the key as the help screen and the guide name it; empty for no key
};

// Rows made by a rule (a run of key codes for a run of arguments), to be joined to the listed
// ones: the tables grow by concatenation, so no row can land on another's place.
template <std::size_t N>
constexpr std::array<KeyRow, N> RowRun(std::uint16_t firstKey, std::uint16_t keyStep,
                                       Command command, std::uint8_t firstArg,
                                       const std::array<std::string_view, N>& names) {
  std::array<KeyRow, N> rows{};
  for (std::size_t i = 0; i < N; ++i) {
    rows[i] = {static_cast<std::uint16_t>(firstKey + keyStep * i), command,
               static_cast<std::uint8_t>(firstArg + i), names[i]};
  }
  return rows;
}

template <std::size_t N, std::size_t M>
constexpr std::array<KeyRow, N + M> Joined(const std::array<KeyRow, N>& a,
                                           const std::array<KeyRow, M>& b) {
  std::array<KeyRow, N + M> rows{};
  for (std::size_t i = 0; i < N; ++i) rows[i] = a[i];
  // The second table starts at index N, right behind the first, so the order within both is kept.
  for (std::size_t i = 0; i < M; ++i) rows[N + i] = b[i];
  return rows;
}

// A key listed twice would leave its second row dead, since the first match wins.
template <std::size_t N>
constexpr bool KeysAreDistinct(const std::array<KeyRow, N>& rows) {
  for (std::size_t i = 0; i < N; ++i) {
    // Starting at i + 1 compares each pair once and never a row with itself.
    for (std::size_t j = i + 1; j < N; ++j) {
      if (rows[i].key == rows[j].key) return false;
    }
  }
  return true;
}

constexpr auto FullCodes = Joined(
    std::to_array<KeyRow>({
        {0x0000, Command::Blink, 0, ""},
        {0x4A2D, Command::PreviousLevel, 0, "Keypad -"},
        {0x4E2B, Command::NextLevel, 0, "Keypad +"},
        {0x0F00, Command::ToggleUserMode, 0, "Shift-Tab"},
        {0x3C00, Command::SaveLevelFile, 0, "F2"},
        {0x3D00, Command::Load, 0, "F3"},
        {0x3E00, Command::EditFileName, 0, "F4"},
        {0x3F00, Command::EditCount, 0, "F5"},
        {0x4000, Command::EditCount, 1, "F6"},
        {0x4100, Command::EditCount, 2, "F7"},
        {0x4200, Command::SaveMazeFile, 0, "F8"},
        {0x4300, Command::CopyMaze, 0, "F9"},
        {0x4400, Command::PasteMaze, 0, "F10"},
        {0x5200, Command::ToggleDrawMode, 0, "Insert"},
        {0x1700, Command::ToggleDrawMode, 0, "Alt-I"},
        {0x5300, Command::FillMaze, 0, "Delete"},
        {0x0F09, Command::PickTile, 0, "Tab"},
        {0x2F00, Command::Preview, 0, "Alt-V"},
        {0x1400, Command::TestPlay, 0, "Alt-T"},
        {0x1300, Command::Redraw, 0, "Alt-R"},
        {0x1C0D, Command::PlaceTile, 0, "Enter"},
        {0x4800, Command::MoveUp, 0, "Up"},
        {0x5000, Command::MoveDown, 0, "Down"},
        {0x4D00, Command::MoveRight, 0, "Right"},
        {0x4B00, Command::MoveLeft, 0, "Left"},
        {0x8100, Command::GoToLevel, 0, "Alt-0"},
    }),
    Joined(RowRun<9>(
               0x7800, 0x100, Command::GoToLevel, 1,
               {"Alt-1", "Alt-2", "Alt-3", "Alt-4", "Alt-5", "Alt-6", "Alt-7", "Alt-8", "Alt-9"}),
           std::to_array<KeyRow>({
               // Past the rows the editor always had, so that none of them moves.
               {0x3B00, Command::Help, 0, "F1"},
               // Only ends the loop, which looks for it itself; listed to be named.
               {KeyCodeAltX, Command::Quit, 0, "Alt-X"},
           })));
static_assert(FullCodes.size() == 37);
static_assert(KeysAreDistinct(FullCodes));

constexpr auto CharacterCodes =
    Joined(std::to_array<KeyRow>({
               {0x13, Command::SaveLevelFile, 0, "Ctrl-S"},
               {0x0C, Command::Load, 0, "Ctrl-L"},
               {0x0D, Command::ToggleUserMode, 0, "Ctrl-M"},
               {0x16, Command::ToggleDrawMode, 0, "Ctrl-V"},
               {0x2C, Command::PreviousTile, 0, "\",\""},
               {0x2E, Command::NextTile, 0, "\".\""},
               {0x14, Command::TestPlay, 0, "Ctrl-T"},
               {0x54, Command::TestPlay, 0, "T"},  // with Shift or Caps Lock
               {0x74, Command::TestPlay, 0, "T"},
               {0x56, Command::Preview, 0, "V"},
               {0x76, Command::Preview, 0, "V"},
               {0x20, Command::PlaceTile, 0, "Space"},
           }),
           RowRun<10>('0', 1, Command::SelectTile, 0,  // the digits pick tiles 0 to 9
                      {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
static_assert(CharacterCodes.size() == 22);
static_assert(KeysAreDistinct(CharacterCodes));

int commandNumber(const KeyRow& row) {
  return static_cast<int>(row.command) * 256 + row.arg;
}

KeyRow selectCommand(std::uint16_t key) {
  for (const KeyRow& row : FullCodes) {
    if (row.key == key) return row;
  }
  const std::uint16_t character = key & 0xFF;
  for (const KeyRow& row : CharacterCodes) {
    if (row.key == character) return row;
  }
  return {key, Command::Nothing, 0, ""};
}

// The help screen's lines: the commands that share a line, and what they do. Each line names
// the keys of its commands from the tables, so the help cannot drift from them.
struct HelpRow {
  std::array<Command, 4> commands;
  std::string_view what;
};
constexpr Command None = Command::Nothing;
constexpr HelpRow HelpRows[] = {
    {{Command::MoveUp, Command::MoveDown, Command::MoveLeft, Command::MoveRight},
     "move the cursor"},
    {{Command::SelectTile, Command::PreviousTile, Command::NextTile, None},
     "choose the tile to place; the previous, the next"},
    {{Command::PickTile, None, None, None}, "take the tile under the cursor"},
    {{Command::PlaceTile, None, None, None}, "place the tile"},
    {{Command::ToggleDrawMode, None, None, None}, "draw while moving (DRAW MODE)"},
    {{Command::FillMaze, None, None, None}, "fill the whole maze with the tile"},
    {{Command::PreviousLevel, Command::NextLevel, None, None}, "previous, next level"},
    {{Command::GoToLevel, None, None, None}, "go to level 0 to 9"},
    {{Command::ToggleUserMode, None, None, None}, "plan or picture view (USER MODE)"},
    {{Command::EditFileName, None, None, None}, "type the file name: first, for F2, F3, F8"},
    {{Command::EditCount, None, None, None}, "type the Normal, Chase, Hunt counts ($ for hex)"},
    {{Command::SaveLevelFile, None, None, None}, "save the level file"},
    {{Command::SaveMazeFile, None, None, None}, "save the maze on screen alone, as a maze file"},
    {{Command::Load, None, None, None}, "load a level file or a maze file"},
    {{Command::CopyMaze, Command::PasteMaze, None, None}, "copy the maze, paste it"},
    {{Command::Preview, None, None, None}, "preview the level, always in world 1's look"},
    {{Command::TestPlay, None, None, None}, "play the level once; Esc or F12 ends it"},
    {{Command::Redraw, None, None, None}, "redraw the screen"},
    {{Command::Help, None, None, None}, "this help"},
    {{Command::Quit, None, None, None}, "quit, without saving"},
};

// The cursor is kept counted from 1, while the drawing calls take cells counted from 0.
int column(const EditorState& s) {
  return s.cursorX - 1;
}
int row(const EditorState& s) {
  return s.cursorY - 1;
}

void drawInfoOfCursorCell(const EditorState& s) {
  drawCellInfo(s.cellUnderCursor(), s.cursorX, s.cursorY, s.userMode);
}

// The message row: the input field's line across the lower panel, left of the mode labels.
constexpr std::uint16_t MessageRight = 510;
// Eight pixels to a character; showMessage cuts longer text to this, so that it stays within the
// strip that wipeMessage clears.
constexpr std::size_t MessageMaxLength = (MessageRight - InputFieldX) / 8;

// The message's colours are its own: the input field, drawn in whatever ink was set before, must
// not take them on.
void showMessage(EditorState& s, const RuntimeError& e, const char* what) {
  // Reads as "Not saved: NAME: reason"; the colon after the verb comes with `what`.
  s.message = std::string(what) + " " + e.file + ": " + e.reason;
  if (s.message.size() > MessageMaxLength) s.message.resize(MessageMaxLength);
  const std::uint8_t ink = editorInk, paper = editorPaper;
  editorInk = ColourLabelOn;
  editorPaper = fillColour;
  drawEditorText(InputFieldX, InputFieldY, s.message);
  editorInk = ink;
  editorPaper = paper;
}

void wipeMessage(EditorState& s) {
  fillRect(InputFieldX, InputFieldY, MessageRight, InputFieldY + 16, fillColour);
  s.message.clear();
}

void wipeInputField() {
  fillRect(InputFieldX, InputFieldY, 190, InputFieldY + 16, fillColour);
}

void placeTile(EditorState& s) {
  TileCode& cell = s.cellUnderCursor();
  // currentTile is 16 bits wide, but a cell takes only its low byte.
  cell = static_cast<TileCode>(s.currentTile & 0xFF);
  drawCell(column(s), row(s), cell, s.userMode);
}

void moveCursor(EditorState& s, int dx, int dy) {
  // Must come before the coordinates change: it paints the marks of the cell being left in the
  // grid colour, and afterwards its position is no longer known.
  drawCursorMarks(column(s), row(s), ColourGrid);
  // Wraps round the edges. From column 1 a step of -1 gives (0 - 1 + MazeColumns) % MazeColumns +
  // 1, the last column; adding MazeColumns keeps the left side of % from going negative.
  s.cursorX = static_cast<std::int16_t>((s.cursorX - 1 + dx + MazeColumns) % MazeColumns + 1);
  s.cursorY = static_cast<std::int16_t>((s.cursorY - 1 + dy + MazeRows) % MazeRows + 1);
  drawInfoOfCursorCell(s);
  drawModeLabels(s.userMode, s.drawMode);
  // In draw mode the tile goes into the cell just entered; the one the cursor left is not touched.
  if (s.drawMode) placeTile(s);
}

void changeTile(EditorState& s, std::uint16_t tile) {
  // The old entry is unmarked first, while currentTile still says which one it is.
  markPaletteEntry(s.currentTile, false);
  s.currentTile = tile;
  markPaletteEntry(s.currentTile, true);
}

void goToLevel(EditorState& s, int level) {
  // The level is not checked here: callers pass 0 to 9 from the key tables or a number already
  // wrapped at LevelCount.
  s.currentLevel = static_cast<std::uint8_t>(level);
  drawNameAndLevel(s.fileName, s.currentLevel);
  drawModeLabels(s.userMode, s.drawMode);
  drawInfoOfCursorCell(s);
  drawCounts(s.level().counts);
  drawMazeView(s.level().maze, s.userMode);
}

// A save or load that the system refuses costs nothing in memory: the levels stay as they were
// and the reason is shown until the next key.
template <typename F>
bool guardedFileCommand(EditorState& s, const char* what, F&& f) {
  try {
    f();
    // The result lets load skip its redraw after a refusal; the save commands ignore it.
    // Exceptions that are not a RuntimeError pass on to the caller.
    return true;
  } catch (const RuntimeError& e) {
    showMessage(s, e, what);
    return false;
  }
}

void load(EditorState& s) {
  // An empty name or a missing file is passed over without a message; only a load that was tried
  // and failed shows one.
  if (s.fileName.empty() || !fileExists(s.fileName)) return;
  const bool loaded = guardedFileCommand(
      s, "Not loaded:", [&s] { loadLevelFile(s.fileName, theLevelSet(), s.currentLevel); });
  if (!loaded) return;
  drawMazeView(s.level().maze, s.userMode);
  drawModeLabels(s.userMode, s.drawMode);
  drawInfoOfCursorCell(s);
  drawCounts(s.level().counts);
}

void editFileName(EditorState& s) {
  drawCursorMarks(column(s), row(s), ColourGrid);
  editorPaper = fillColour;
  editLine(InputFieldX, InputFieldY, s.fileName, FileNameMax);
  wipeInputField();
  drawNameAndLevel(s.fileName, s.currentLevel);
}

void editCount(EditorState& s, int k) {
  drawCursorMarks(column(s), row(s), ColourGrid);
  std::uint8_t& count = s.level().counts[static_cast<std::size_t>(k)];
  std::string text = std::to_string(count);
  editorPaper = fillColour;
  editLine(InputFieldX, InputFieldY, text, 3);
  wipeInputField();
  // The count is written only after the edit has ended, and whatever was typed becomes a byte:
  // "$1F" gives 31, "300" gives 44 and an empty line gives 0.
  count = countFromText(text);
  drawCounts(s.level().counts);
}

// What the editor does for the length of one command, put back however the command ends.
class ActivityFor {
 public:
  ActivityFor(EditorState& s, EditorActivity activity) : s_(s), before_(s.activity) {
    s.activity = activity;
  }
  ~ActivityFor() { s_.activity = before_; }
  ActivityFor(const ActivityFor&) = delete;
  ActivityFor& operator=(const ActivityFor&) = delete;

 private:
  EditorState& s_;
  EditorActivity before_;
};

const EditorState* runningState = nullptr;

void idle(const EditorState& s) {
  blinkCursor(column(s), row(s));
  // Nothing changes on the screen before a key or the next blink phase: sleep until then.
  machine().waitForKeyBytesUntil(nextBlinkChange());
}

}  // namespace

// Reads leading spaces, one sign, then an optional $ for hexadecimal, in that order: "-$1" is
// accepted, "$-1" gives 0. One wrong character, even a trailing space, makes the whole result 0
// rather than keeping the digits before it.
std::uint8_t countFromText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;  // no digits at all
  std::uint32_t value = 0;         // only the low 8 bits are kept, so wrapping is harmless
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return 0;
    }
    value = value * base + digit;
  }
  // Unsigned negation wraps, so "-1" becomes 0xFFFFFFFF and its low byte 255.
  if (negative) value = 0u - value;
  return static_cast<std::uint8_t>(value & 0xFF);
}

int commandOfKey(std::uint16_t key) {
  const KeyRow row = selectCommand(key);
  return row.command == Command::Nothing ? -1 : commandNumber(row);
}

std::vector<EditorKey> editorKeys() {
  std::vector<EditorKey> keys;
  const auto addNamed = [&keys](const auto& table) {
    for (const KeyRow& row : table) {
      if (!row.name.empty()) keys.push_back({row.name, commandNumber(row)});
    }
  };
  addNamed(FullCodes);
  addNamed(CharacterCodes);
  return keys;
}

namespace {

// "Alt-0", "Alt-1" ... "Alt-9" read better as "Alt-0 to Alt-9": a run of four or more names that
// differ only in a last digit counting up by one is shortened so.
std::string joinedKeyNames(const std::vector<std::string_view>& names) {
  const auto follows = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && !a.empty() &&
           a.substr(0, a.size() - 1) == b.substr(0, b.size() - 1) && a.back() >= '0' &&
           a.back() < '9' && b.back() == a.back() + 1;
  };
  std::string text;
  for (std::size_t i = 0; i < names.size();) {
    std::size_t end = i + 1;
    while (end < names.size() && follows(names[end - 1], names[end])) ++end;
    if (!text.empty()) text += ", ";
    if (end - i >= 4) {
      text += std::string(names[i]) + " to " + std::string(names[end - 1]);
    } else {
      end = i + 1;
      text += names[i];
    }
    i = end;
  }
  return text;
}

}  // namespace

std::vector<HelpLine> editorHelpLines() {
  std::vector<HelpLine> lines;
  for (const HelpRow& help : HelpRows) {
    std::vector<std::string_view> names;
    for (Command command : help.commands) {
      if (command == None) continue;
      for (const EditorKey& key : editorKeys()) {
        const bool same = key.command / 256 == static_cast<int>(command);
        // T and V come twice, with and without Shift.
        if (same && std::find(names.begin(), names.end(), key.name) == names.end()) {
          names.push_back(key.name);
        }
      }
    }
    lines.push_back({joinedKeyNames(names), help.what});
  }
  return lines;
}

void carryOutCommand(EditorState& s) {
  const KeyRow selected = selectCommand(s.lastKey);
  switch (selected.command) {
    case Command::Nothing:
      break;
    case Command::Blink:
      idle(s);
      break;
    case Command::PreviousLevel:
      goToLevel(s, s.currentLevel == 0 ? LevelCount - 1 : s.currentLevel - 1);
      break;
    case Command::NextLevel:
      goToLevel(s, s.currentLevel == LevelCount - 1 ? 0 : s.currentLevel + 1);
      break;
    case Command::GoToLevel:
      goToLevel(s, selected.arg);
      break;
    case Command::ToggleUserMode:
      s.userMode = !s.userMode;
      drawMazeView(s.level().maze, s.userMode);
      drawModeLabels(s.userMode, s.drawMode);
      drawInfoOfCursorCell(s);
      break;
    case Command::ToggleDrawMode:
      s.drawMode = !s.drawMode;
      drawModeLabels(s.userMode, s.drawMode);
      break;
    case Command::SaveLevelFile:
      guardedFileCommand(s, "Not saved:", [&s] { writeLevelFile(s.fileName, theLevelSet()); });
      break;
    case Command::SaveMazeFile:
      guardedFileCommand(s, "Not saved:", [&s] { writeMazeFile(s.fileName, s.level().maze); });
      break;
    case Command::Load:
      load(s);
      break;
    case Command::EditFileName: {
      const ActivityFor typing(s, EditorActivity::TextField);
      editFileName(s);
      break;
    }
    case Command::EditCount: {
      const ActivityFor typing(s, EditorActivity::TextField);
      editCount(s, selected.arg);
      break;
    }
    case Command::CopyMaze:
      s.clipboard = s.level().maze;
      break;
    case Command::PasteMaze:
      s.level().maze = s.clipboard;
      drawInfoOfCursorCell(s);
      drawCounts(s.level().counts);
      drawMazeView(s.level().maze, s.userMode);
      break;
    case Command::FillMaze:
      s.level().maze.cells.fill(static_cast<TileCode>(s.currentTile & 0xFF));
      drawMazeView(s.level().maze, s.userMode);
      break;
    case Command::PickTile:
      changeTile(s, s.cellUnderCursor());
      break;
    case Command::SelectTile:
      changeTile(s, selected.arg);
      break;
    case Command::PreviousTile:
      changeTile(s, static_cast<std::uint16_t>(s.currentTile == 0 ? 9 : s.currentTile - 1));
      break;
    case Command::NextTile:
      changeTile(s, static_cast<std::uint16_t>(s.currentTile >= 9 ? 0 : s.currentTile + 1));
      break;
    case Command::PlaceTile:
      placeTile(s);
      break;
    case Command::MoveUp:
      moveCursor(s, 0, -1);
      break;
    case Command::MoveDown:
      moveCursor(s, 0, 1);
      break;
    case Command::MoveRight:
      moveCursor(s, 1, 0);
      break;
    case Command::MoveLeft:
      moveCursor(s, -1, 0);
      break;
    case Command::Preview: {
      const ActivityFor away(s, EditorActivity::Away);
      previewLevel(s);
      break;
    }
    case Command::TestPlay: {
      const ActivityFor away(s, EditorActivity::Away);
      testPlay(s);
      break;
    }
    case Command::Redraw:
      setEditorMode();
      redrawEditor(s);
      break;
    case Command::Help:
      showHelp(editorHelpLines());
      break;
    case Command::Quit:
      break;  // the loop ends after this pass
  }
}

const EditorState* runningEditorState() {
  return runningState;
}

void resetEditorCommandsState() {
  runningState = nullptr;
}

EditorState runEditor() {
  resetLevelSet();
  EditorState s;
  s.clipboard = s.level().maze;
  redrawEditor(s);
  struct Running {
    explicit Running(const EditorState& state) { runningState = &state; }
    ~Running() { runningState = nullptr; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  } running(s);
  try {
    for (;;) {
      s.lastKey = biosKeyWaiting() ? biosReadKey() : KeyCodeNone;
      if (s.lastKey != KeyCodeNone && !s.message.empty()) wipeMessage(s);
      carryOutCommand(s);
      if (s.lastKey == KeyCodeAltX) break;
    }
  } catch (const ProgramQuit&) {
    // Closing the window ends the editor as Alt-X does: nothing is saved.
  }
  return s;
}

}  // namespace nib
