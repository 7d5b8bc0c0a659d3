// SPDX-License-Identifier: GPL-2.0-or-later
// The keys the player's guide and the manual pages name, against the programs' own key tables: a
// key named that no program has fails, and so does a key of a table that the words leave out.
// The names themselves are checked too, by typing each one on the PC keyboard model.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/editor_commands.h"
#include "game/game_keys.h"
#include "host/key_table.h"
#include "host/pad_buttons.h"
#include "machine/bios_keyboard.h"

namespace nib {
namespace {

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(NIB_SOURCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The names a list of keys stands for: "F2, Ctrl-S" is two, "0 to 9" and "Alt-0 to Alt-9" ten
// each, "Arrow keys" the four arrows. A key written in quotes, as "," is, never splits the list.
std::vector<std::string> keyNames(const std::string& list) {
  std::vector<std::string> items{""};
  bool quoted = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '"') quoted = !quoted;
    if (!quoted && list.compare(i, 2, ", ") == 0) {
      items.emplace_back();
      ++i;
    } else {
      items.back() += list[i];
    }
  }
  std::vector<std::string> names;
  for (const std::string& item : items) {
    const std::size_t to = item.find(" to ");
    if (item == "Arrow keys") {
      names.insert(names.end(), {"Up", "Down", "Left", "Right"});
    } else if (to != std::string::npos) {
      const std::string first = item.substr(0, to), last = item.substr(to + 4);
      const std::string prefix = first.substr(0, first.size() - 1);
      EXPECT_EQ(last.substr(0, last.size() - 1), prefix) << "a range of keys: " << item;
      for (char d = first.back(); d <= last.back(); ++d) names.push_back(prefix + d);
    } else {
      names.push_back(item);
    }
  }
  return names;
}

// The guide's key lines in one section: two blanks, the keys, two blanks or more, what they do.
// Lines indented further go on with what the line above does.
std::vector<std::string> guideKeys(const std::string& guide, const std::string& heading) {
  std::vector<std::string> names;
  bool inSection = false;
  for (const std::string& line : linesOf(guide)) {
    // "3. THE KEYS IN PLAY": a number, then capitals alone.
    const bool isHeading = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
                           line.find(". ") != std::string::npos &&
                           line.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
    if (isHeading) inSection = line.find(heading) != std::string::npos;
    if (!inSection || line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    const std::size_t gap = line.find("  ", 2);
    EXPECT_NE(gap, std::string::npos) << "a key line without what the keys do: " << line;
    if (gap == std::string::npos) continue;
    for (const std::string& name : keyNames(line.substr(2, gap - 2))) names.push_back(name);
  }
  EXPECT_FALSE(names.empty()) << "no key lines under " << heading;
  return names;
}

// A manual page's KEYS section: the line after each .TP names the keys, set bold with .B.
std::vector<std::string> manPageKeys(const std::string& page) {
  std::vector<std::string> names;
  bool inKeys = false, tagNext = false;
  for (std::string line : linesOf(page)) {
    if (line.compare(0, 4, ".SH ") == 0) inKeys = line == ".SH KEYS";
    if (!inKeys) continue;
    if (tagNext) {
      tagNext = false;
      EXPECT_EQ(line.compare(0, 3, ".B "), 0) << "a key line that is not .B: " << line;
      line = line.substr(3);
      for (auto [escape, plain] : {std::pair{"\\-", "-"}, {"\\(dq", "\""}}) {
        for (std::size_t at; (at = line.find(escape)) != std::string::npos;) {
          line.replace(at, std::string(escape).size(), plain);
        }
      }
      for (const std::string& name : keyNames(line)) names.push_back(name);
    }
    if (line == ".TP") tagNext = true;
  }
  EXPECT_FALSE(names.empty()) << "no KEYS section";
  return names;
}

// Keys that the window takes for itself in both programs, before the program sees them.
const std::set<std::string> WindowKeys = {"Alt+Enter"};

std::set<std::string> gameKeyNames() {
  std::set<std::string> names = WindowKeys;
  for (const PlayKey& key : PlayKeys) names.insert(std::string(key.name));
  return names;
}

std::set<std::string> editorKeyNames() {
  std::set<std::string> names = WindowKeys;
  for (const EditorKey& key : editorKeys()) names.insert(std::string(key.name));
  return names;
}

TEST(KeyWords, TheGuideAndTheManualPagesNameEveryKeyAndNoOther) {
  const std::string guide = sourceFile("data/doc/nibblot.txt");
  struct Row {
    const char* where;
    std::vector<std::string> named;
    std::set<std::string> program;
  } rows[] = {
      {"the guide's keys in play", guideKeys(guide, "THE KEYS IN PLAY"), gameKeyNames()},
      {"the guide's level editor", guideKeys(guide, "THE LEVEL EDITOR"), editorKeyNames()},
      {"nibblotgame(6)", manPageKeys(sourceFile("dist/man/nibblotgame.6")), gameKeyNames()},
      {"leveledit(6)", manPageKeys(sourceFile("dist/man/leveledit.6")), editorKeyNames()},
  };
  for (const Row& r : rows) {
    const std::set<std::string> named(r.named.begin(), r.named.end());
    for (const std::string& name : named) {
      EXPECT_TRUE(r.program.count(name)) << r.where << " names " << name << ", no key there";
    }
    for (const std::string& name : r.program) {
      EXPECT_TRUE(named.count(name)) << r.where << " leaves out " << name;
    }
    EXPECT_EQ(named.size(), r.named.size()) << r.where << " names a key twice";
  }
}

TEST(KeyWords, ListsOfKeysAreReadAsTheyAreMeant) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(keyNames("F2, Ctrl-S"), (Names{"F2", "Ctrl-S"}));
  EXPECT_EQ(keyNames("\",\", \".\""), (Names{"\",\"", "\".\""}));
  EXPECT_EQ(keyNames("0 to 2, \",\""), (Names{"0", "1", "2", "\",\""}));
  EXPECT_EQ(keyNames("Alt-7 to Alt-9"), (Names{"Alt-7", "Alt-8", "Alt-9"}));
  EXPECT_EQ(keyNames("Arrow keys"), (Names{"Up", "Down", "Left", "Right"}));
  EXPECT_EQ(guideKeys("3. THE KEYS IN PLAY\n\n  Esc   give up\n    and more\nprose  here\n"
                      "4. GAMEPAD\n\n  A    Space\n",
                      "THE KEYS IN PLAY"),
            (Names{"Esc"}));
  EXPECT_EQ(manPageKeys(".SH KEYS\n.TP\n.B Keypad \\-, \\(dq.\\(dq\nwhat\n.SH FILES\n.TP\n.B X\n"),
            (Names{"Keypad -", "\".\""}));
}

// The set-1 make code of a key named without its modifiers, E0h first for the grey keys.
std::optional<std::vector<std::uint8_t>> makeCode(const std::string& name) {
  static const std::map<std::string, std::vector<std::uint8_t>> named = {
      {"Esc", {0x01}},          {"Tab", {0x0F}},          {"Enter", {0x1C}},
      {"Space", {0x39}},        {"Keypad -", {0x4A}},     {"Keypad +", {0x4E}},
      {"\",\"", {0x33}},        {"\".\"", {0x34}},        {"Up", {0xE0, 0x48}},
      {"Down", {0xE0, 0x50}},   {"Left", {0xE0, 0x4B}},   {"Right", {0xE0, 0x4D}},
      {"Insert", {0xE0, 0x52}}, {"Delete", {0xE0, 0x53}}, {"F11", {0x57}},
      {"F12", {0x58}},
  };
  if (const auto it = named.find(name); it != named.end()) return it->second;
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') {
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x01 + name[0] - '0')};
  }
  if (name == "0") return std::vector<std::uint8_t>{0x0B};
  if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 10) return std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x3A + n)};
  }
  static const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const std::uint8_t rowStart[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    const std::size_t at = name.size() == 1 ? rows[r].find(name[0]) : std::string::npos;
    if (at != std::string::npos) {
      return std::vector<std::uint8_t>{static_cast<std::uint8_t>(rowStart[r] + at)};
    }
  }
  return std::nullopt;
}

// What the BIOS makes of the named key typed on the keyboard, modifiers held around it.
std::optional<std::uint16_t> typedKeyCode(const std::string& name) {
  std::uint8_t modifier = 0;
  std::string key = name;
  for (auto [prefix, make] : {std::pair{"Ctrl-", 0x1D}, {"Alt-", 0x38}, {"Shift-", 0x2A}}) {
    if (key.compare(0, std::string(prefix).size(), prefix) == 0) {
      modifier = static_cast<std::uint8_t>(make);
      key = key.substr(std::string(prefix).size());
    }
  }
  const auto bytes = makeCode(key);
  if (!bytes) return std::nullopt;
  BiosKeyboard bios;
  if (modifier != 0) bios.interrupt(modifier);
  for (std::uint8_t b : *bytes) bios.interrupt(b);
  for (std::uint8_t b : *bytes) bios.interrupt(b == 0xE0 ? b : static_cast<std::uint8_t>(b | 0x80));
  if (modifier != 0) bios.interrupt(static_cast<std::uint8_t>(modifier | 0x80));
  return bios.takeKey();
}

TEST(KeyWords, EveryNameInTheTablesIsTheKeyThatDoesIt) {
  for (const EditorKey& key : editorKeys()) {
    SCOPED_TRACE(key.name);
    const auto code = typedKeyCode(std::string(key.name));
    ASSERT_TRUE(code.has_value()) << "a name no key has";
    EXPECT_EQ(commandOfKey(*code), key.command) << "typed as " << std::hex << *code;
  }
  for (const PlayKey& key : PlayKeys) {
    SCOPED_TRACE(key.name);
    const auto bytes = makeCode(std::string(key.name));
    ASSERT_TRUE(bytes.has_value()) << "a name no key has";
    EXPECT_EQ(bytes->back(), key.scanCode);
  }
}

// The paragraph of `text` whose first line starts with `start`, its lines joined by blanks.
std::string paragraph(const std::string& text, const std::string& start) {
  std::string joined;
  bool in = false;
  for (const std::string& line : linesOf(text)) {
    if (!in && line.compare(0, start.size(), start) == 0) in = true;
    if (!in) continue;
    if (line.empty()) break;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_FALSE(joined.empty()) << "no paragraph starting " << start;
  return joined;
}

// Whether `name` stands in `words` as a key of its own: not as part of "Shift-Tab" for "Tab".
bool namesKey(const std::string& words, const std::string& name) {
  const auto partOfName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
  };
  for (std::size_t at = words.find(name); at != std::string::npos; at = words.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !partOfName(words[at - 1])) &&
        (end == words.size() || !partOfName(words[end]))) {
      return true;
    }
  }
  return false;
}

// The README's key paragraphs read as a player does: "arrows" are the four, "F5 to F7" three keys,
// "keypad − and +" the two keypad keys.
std::string spelledOut(std::string words) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"arrows", "Up, Down, Left, Right"},
                          {"keypad \u2212 and +", "Keypad -, Keypad +"}}) {
    for (std::size_t at; (at = words.find(from)) != std::string::npos;) {
      words.replace(at, from.size(), to);
    }
  }
  std::string out;
  for (std::size_t at = 0; at < words.size();) {
    const std::size_t to = words.find(" to ", at);
    if (to == std::string::npos) {
      out += words.substr(at);
      break;
    }
    // "F5 to F7": the names on either side differ only in their last character.
    std::size_t first = words.find_last_of(" (", to - 1);
    first = first == std::string::npos ? 0 : first + 1;
    const std::size_t lastEnd = words.find_first_of(" ,;)", to + 4);
    const std::string a = words.substr(first, to - first),
                      b = words.substr(
                          to + 4, (lastEnd == std::string::npos ? words.size() : lastEnd) - to - 4);
    out += words.substr(at, to - at);
    if (!a.empty() && a.size() == b.size() && a.compare(0, a.size() - 1, b, 0, b.size() - 1) == 0) {
      for (char c = static_cast<char>(a.back() + 1); c <= b.back(); ++c) {
        out += ", " + a.substr(0, a.size() - 1) + c;
      }
      at = to + 4 + b.size();
    } else {
      out += " to ";
      at = to + 4;
    }
  }
  return out;
}

TEST(KeyWords, TheReadmesKeyParagraphsNameEveryKeyOfTheTables) {
  const std::string readme = sourceFile("README.md");
  const std::string game = spelledOut(paragraph(readme, "Game: "));
  for (const PlayKey& key : PlayKeys) {
    EXPECT_TRUE(namesKey(game, std::string(key.name))) << "README's Game: leaves out " << key.name;
  }
  const std::string editor = spelledOut(paragraph(readme, "Editor: "));
  for (const EditorKey& key : editorKeys()) {
    EXPECT_TRUE(namesKey(editor, std::string(key.name)))
        << "README's Editor: leaves out " << key.name;
  }
}

// The key a pad button types, as the key of play whose scan code it sends.
const PlayKey* playKeyOfPad(const PadButtonKey& row) {
  std::vector<std::uint8_t> bytes;
  appendScanBytes(row.hidUsage, true, false, KeyModifiers{}, bytes);
  appendScanBytes(row.hidUsage, false, false, KeyModifiers{}, bytes);
  resetKeyTableState();
  if (bytes.empty()) return nullptr;
  const std::uint8_t make = bytes[bytes.size() / 2 - 1];
  for (const PlayKey& key : PlayKeys) {
    if (key.scanCode == make) return &key;
  }
  return nullptr;
}

TEST(KeyWords, EachPadButtonIsTheKeyOfPlayTheWordsSayItIs) {
  const std::string guide = sourceFile("data/doc/nibblot.txt");
  const std::string readme = paragraph(sourceFile("README.md"), "**Gamepads**");
  const std::string manPage = sourceFile("dist/man/nibblotgame.6");
  const std::set<std::string> editorNames = editorKeyNames();
  for (const PadButtonKey& row : PadButtonKeys) {
    SCOPED_TRACE(row.name);
    const PlayKey* key = playKeyOfPad(row);
    ASSERT_NE(key, nullptr) << "the pad types a key that play does not act on";
    const std::string name(row.name), keyName(key->name);
    if (name.compare(0, 6, "D-pad ") == 0) {
      // The D-pad is the arrows, in play and in the editor, as the words say of it and the stick.
      std::string direction = name.substr(6);
      direction[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(direction[0])));
      EXPECT_EQ(keyName, direction);
      EXPECT_TRUE(editorNames.count(keyName)) << "the editor has no " << keyName;
      continue;
    }
    // The guide's gamepad table: the button, then its key and what the key does in play.
    bool inGuide = false;
    for (const std::string& line : linesOf(guide)) {
      inGuide = inGuide || (line.compare(0, 2 + name.size(), "  " + name) == 0 &&
                            line.find("  " + keyName + " (" + std::string(key->what) + ")") !=
                                std::string::npos);
    }
    EXPECT_TRUE(inGuide) << "the guide's gamepad table does not say " << name << " is " << keyName
                         << " (" << key->what << ")";
    EXPECT_NE(readme.find(name + " is " + keyName), std::string::npos)
        << "README's Gamepads does not say " << name << " is " << keyName;
    EXPECT_NE(manPage.find(name + " is " + keyName), std::string::npos)
        << "nibblotgame(6) does not say " << name << " is " << keyName;
  }
}

}  // namespace
}  // namespace nib
