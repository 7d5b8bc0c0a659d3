// NIBBLOT.DOC: the guide's source turned into a DOS text file, and the file in the data set.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "dataset/guide.h"

namespace nib::dataset {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each char converts to an unsigned byte modulo 256, so '\xC4' becomes 0xC4 even where char is
// signed.
Bytes bytesOf(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

TEST(GuideText, BecomesThePcCharacterSetWithCrLf) {
  // 80 box-drawing characters: 240 bytes of UTF-8, but 80 columns.
  std::string fullRule;
  for (int i = 0; i < 80; ++i) fullRule += "\u2500";
  // 0xC4 is the PC's single horizontal line, one byte a column, so the expected file is 80 bytes
  // plus CR LF, 82 in all.
  Bytes fullRuleDos = bytesOf(std::string(80, '\xC4') + "\r\n");
  struct Row {
    const char* what;
    std::string source;
    Bytes dos;
  } rows[] = {
      {"plain lines", "one\ntwo\n", bytesOf("one\r\ntwo\r\n")},
      {"a last line without its end", "one\ntwo", bytesOf("one\r\ntwo\r\n")},
      {"CR LF in the source stays one line end", "one\r\n\r\ntwo\r\n",
       bytesOf("one\r\n\r\ntwo\r\n")},
      {"blanks at line ends go", "one   \n", bytesOf("one\r\n")},
      {"box drawing and accents", "\u2500\u2500 caf\u00e9 \u00bd",
       Bytes{0xC4, 0xC4, ' ', 'c', 'a', 'f', 0x82, ' ', 0xAB, '\r', '\n'}},
      {"80 columns counted in characters", fullRule, fullRuleDos},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(dosText(r.source, "g.txt"), r.dos) << r.what;
  }
}

TEST(GuideText, ABadSourceNamesTheFileAndTheLine) {
  struct Row {
    const char* what;
    std::string source;
    // Only the start of the expected error text; lines count from 1, so a fault after one good
    // line is reported at 2.
    std::string message;
  } rows[] = {
      {"81 columns", "fine\n" + std::string(81, 'x') + "\n", "g.txt:2: 81 columns, more than 80"},
      {"no PC character", "ok\nok\n\u20ac 5\n", "g.txt:3: U+20AC has no PC character"},
      {"a tab", "\tindented\n", "g.txt:1: a tab"},
      {"a control character", "bell\x07\n", "g.txt:1: a control character"},
      {"a glyph the PC shows only for a control code", "\u263a\n",
       "g.txt:1: U+263A has no PC character"},
      {"cut-short UTF-8", "caf\xc3", "g.txt:1: not UTF-8"},
      {"overlong UTF-8", "\xc0\xaf\n", "g.txt:1: not UTF-8"},
  };
  for (const Row& r : rows) {
    try {
      dosText(r.source, "g.txt");
      // Reached only if dosText returned; the failure is recorded without leaving the loop, so the
      // remaining rows still run.
      ADD_FAILURE() << r.what << ": no error";
    } catch (const std::runtime_error& e) {
      // rfind with position 0 can match only at the very start, so this is a prefix test: file and
      // line must come first, and more text may follow.
      EXPECT_EQ(std::string(e.what()).rfind(r.message, 0), 0u) << r.what << ": " << e.what();
    }
  }
}

// The guide in the data set is a DOS text file a player can read on the text screen, and it
// covers what the start-up screen sends the player there for.
TEST(GuideText, NibblotDocInTheDataSet) {
  // Binary mode keeps the CR bytes, which a text-mode read may drop on some platforms.
  std::ifstream in(std::string(NIB_DATA_DIR) + "/NIBBLOT.DOC", std::ios::binary);
  ASSERT_TRUE(in) << "no NIBBLOT.DOC in the data set";
  const Bytes doc((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(doc.size(), 2000u);
  // Index of the current line's first byte; `lines` counts finished lines, hence the + 1 in the
  // messages.
  std::size_t lineStart = 0;
  int lines = 0;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == '\n') {
      // Stops the test before doc[i - 1] would read ahead of the first byte.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(doc[i - 1], '\r') << "a line end without CR, line " << lines + 1;
      // i - 1 is the CR, which is not counted: a first line of 80 characters has its LF at 81, and
      // 81 - 1 - 0 = 80.
      EXPECT_LE(i - 1 - lineStart, 80u) << "line " << lines + 1;
      lineStart = i + 1;
      ++lines;
    } else if (doc[i] != '\r') {
      // Bytes are unsigned, so accents and box characters from 0x80 up pass, while a tab fails.
      EXPECT_GE(doc[i], 0x20) << "a control byte in line " << lines + 1;
    }
  }
  // Holds only when the last byte is LF; anything after it leaves lineStart short of the size.
  EXPECT_EQ(lineStart, doc.size()) << "the last line has no end";
  const std::string text(doc.begin(), doc.end());
  for (const char* heading :
       {"WHAT THE GAME IS", "THE KEYS IN PLAY", "GAMEPAD", "THE MOUSNTERS", "THE TWO WORLDS",
        "THE LEVEL EDITOR", "WHEN A FILE IS MISSING", "IF THE COMPUTER GETS STUCK"}) {
    EXPECT_NE(text.find(heading), std::string::npos) << heading;
  }
}

}  // namespace
}  // namespace nib::dataset
