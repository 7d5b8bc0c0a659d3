// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a text score (see data/music/README.md) and laying it out as an HSC module: 128
// instruments, the order list, then the patterns it plays.
#include "music_score.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace nib::dataset {
namespace {

constexpr int Channels = 9;
constexpr int Rows = 64;
constexpr int MaxPatterns = 50;
constexpr int MaxOrder = 50;
// The instrument table fills the bytes before this offset: 128 slots of 12 bytes are 1536. The
// order list then has 1587 - 1536 = 51 bytes, one more than MaxOrder, so that a full list still
// leaves one filler byte behind it.
constexpr std::size_t OrderOffset = 1536;
constexpr std::size_t PatternsOffset = 1587;
// A cell takes two bytes, so one pattern is 64 * 9 * 2 = 1152 bytes, stored row by row with the
// channels in order inside a row.
constexpr std::size_t PatternBytes = Rows * Channels * 2;
constexpr std::uint8_t KeyOff = 0x7f;
constexpr std::uint8_t SelectInstrument = 0x80;
constexpr std::uint8_t EffectBreak = 0x01;
constexpr std::uint8_t EffectSpeed = 0xf0;  // + ticks per row - 1

// The fields hold plain register values. instrumentField limits each to the width of its bit
// field, and instrumentBytes relies on that: it shifts and ORs them without masking, so a larger
// value would spill into a neighbouring field.
struct Operator {
  int mult = 1, level = 0, attack = 15, decay = 0, sustain = 0, release = 15, wave = 0, ksl = 0;
  int tremolo = 0, vibrato = 0, hold = 1, ksr = 0;
};

struct Instrument {
  std::string name;
  Operator modulator, carrier;
  int feedback = 0;
  bool additive = false;
  int fine = 0;
  // Stays -1 while a voice starts with the instrument, which then lives in the slot of that
  // voice's channel. layOut gives the others a slot from 9 upward.
  int slot = -1;  // for instruments no voice starts with
};

struct Voice {
  std::string name;
  int channel = 0;
  // Index into instruments_. It stays right because instruments are only ever appended.
  int instrument = 0;
  int note = 0;  // what `x` plays; 0 when the voice has none
};

// A word of a voice's row list, as written (a track's words carry the line that used the track).
struct Word {
  std::string text;
  int line = 0;
  // Semitones added by the track references the word came through. Only note words use it.
  int transpose = 0;
};

struct Pattern {
  std::string name;
  int line = 0;
  std::map<int, std::vector<Word>> voices;  // by channel
};

// The two bytes of a module cell in file order. When note is SelectInstrument, the effect byte
// holds a slot number instead of an effect.
struct Cell {
  std::uint8_t note = 0, effect = 0;
};

// Holds the state of one score. Reading fills the lists line by line, and layOut turns them into
// bytes once the last line is in. A voice needs its instrument defined above it, pattern rows need
// their voice, and "$name" needs its track. Patterns named in an order line and instruments named
// with "@" are looked up during layout, so they may come later in the text.
class Compiler {
 public:
  explicit Compiler(std::string fileName) : file_(std::move(fileName)) {}

  std::vector<std::uint8_t> compile(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
      ++line_;
      // A comment starts with '#' as a word of its own; inside a word '#' is a sharp.
      for (std::size_t at = 0; at < raw.size(); ++at) {
        // "F#3" keeps its sharp because the character before '#' is no space, while "C4 # lead" is
        // cut down to "C4 ".
        if (raw[at] == '#' && (at == 0 || std::isspace(static_cast<unsigned char>(raw[at - 1])))) {
          raw.erase(at);
          break;
        }
      }
      std::istringstream words(raw);
      std::string keyword;
      // Blank and comment-only lines are skipped before statement sees them, so they do not close
      // an open instrument or pattern block.
      if (!(words >> keyword)) continue;
      std::string rest;
      // The rest is kept as raw text because track has to find its colon and expand has to space
      // out the brackets before the words are split.
      std::getline(words, rest);
      statement(keyword, rest);
    }
    // From here on line_ stays at the last line of the text, so errors found in layOut pass the
    // stored line of the word, pattern or order entry where there is one.
    return layOut();
  }

 private:
  std::string file_;
  int line_ = 0;
  int speed_ = 2;
  std::vector<Instrument> instruments_;
  std::vector<Voice> voices_;
  std::map<std::string, std::vector<Word>> tracks_;
  std::vector<Pattern> patterns_;
  std::vector<std::pair<std::string, int>> order_;  // pattern name, line
  // Says which definition the field and row lines belong to. Instrument implies that instruments_
  // is not empty and Pattern that patterns_ is not, which is what makes the back() calls in
  // statement valid.
  enum class Block { None, Instrument, Pattern } block_ = Block::None;

  // A line of 0 stands for the line being read now; real lines count from 1.
  [[noreturn]] void fail(const std::string& what, int line = 0) const {
    throw std::runtime_error(file_ + ":" + std::to_string(line ? line : line_) + ": " + what);
  }

  static std::vector<std::string> split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  }

  // Accepts a whole word only: stoi stops at the first character that does not fit, so "12x"
  // leaves used at 2 with a size of 3 and fails.
  int number(const std::string& s, int low, int high, const std::string& what) const {
    std::size_t used = 0;
    int v = 0;
    try {
      v = std::stoi(s, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // Empty text, as from "level=", makes used and the size both 0, so comparing the two is not
    // enough and used == 0 is tested as well. A number too big for int ends here too, through the
    // exception.
    if (used == 0 || used != s.size()) fail(what + " '" + s + "' is not a number");
    if (v < low || v > high) {
      fail(what + " " + s + " is out of range " + std::to_string(low) + "-" + std::to_string(high));
    }
    return v;
  }

  // Keeping names to letters, digits and '_' leaves '$', '*', '+', '-', ':' and '@' free as
  // syntax. trackWords, for one, cuts a reference at its first sign and would misread a name with
  // a '-' in it.
  void needName(const std::string& name) const {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
      fail("'" + name + "' is not a name (names start with a letter)");
    }
    for (char c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
        fail("'" + name + "' is not a name");
    }
  }

  // Runs one line. Every keyword that starts something new sets block_, so a field or row line
  // after it cannot land in an earlier instrument or pattern.
  void statement(const std::string& keyword, const std::string& rest) {
    const std::vector<std::string> args = split(rest);
    if (keyword == "title") {
      block_ = Block::None;
    } else if (keyword == "speed") {
      block_ = Block::None;
      if (args.size() != 1) fail("speed takes one number: ticks per row");
      speed_ = number(args[0], 1, 16, "speed");
    } else if (keyword == "instrument") {
      if (args.size() != 1) fail("instrument takes a name");
      needName(args[0]);
      if (findInstrument(args[0])) fail("instrument '" + args[0] + "' is defined twice");
      Instrument ins;
      ins.name = args[0];
      instruments_.push_back(ins);
      block_ = Block::Instrument;
    } else if (keyword == "modulator" || keyword == "carrier" || keyword == "feedback" ||
               keyword == "connection" || keyword == "fine") {
      if (block_ != Block::Instrument) fail("'" + keyword + "' belongs under an instrument");
      instrumentField(instruments_.back(), keyword, args);
    } else if (keyword == "voice") {
      block_ = Block::None;
      voice(args);
    } else if (keyword == "track") {
      block_ = Block::None;
      track(rest);
    } else if (keyword == "pattern") {
      if (args.size() != 1) fail("pattern takes a name");
      needName(args[0]);
      for (const Pattern& p : patterns_) {
        if (p.name == args[0]) fail("pattern '" + args[0] + "' is defined twice");
      }
      Pattern p;
      p.name = args[0];
      p.line = line_;
      patterns_.push_back(p);
      block_ = Block::Pattern;
    } else if (keyword.back() == ':') {
      if (block_ != Block::Pattern) fail("'" + keyword + "' rows belong under a pattern");
      const std::string name = keyword.substr(0, keyword.size() - 1);
      const Voice* v = findVoice(name);
      if (!v) fail("no voice '" + name + "'");
      // The subscript creates the row list at the voice's first line, and further lines for the
      // same voice append to it, so long patterns can be written in several pieces.
      std::vector<Word>& rows = patterns_.back().voices[v->channel];
      for (Word& w : expand(rest)) rows.push_back(std::move(w));
    } else if (keyword == "order") {
      block_ = Block::None;
      // Order lines add up. Each entry keeps its line so that an unknown pattern name can be
      // reported where it was written.
      for (const std::string& a : args) order_.emplace_back(a, line_);
    } else {
      fail("unknown word '" + keyword + "'");
    }
  }

  void instrumentField(Instrument& ins, const std::string& keyword,
                       const std::vector<std::string>& args) {
    if (keyword == "feedback") {
      if (args.size() != 1) fail("feedback takes one number");
      ins.feedback = number(args[0], 0, 7, "feedback");
    } else if (keyword == "fine") {
      if (args.size() != 1) fail("fine takes one number");
      ins.fine = number(args[0], 0, 15, "fine");
    } else if (keyword == "connection") {
      if (args.size() != 1 || (args[0] != "fm" && args[0] != "additive")) {
        fail("connection is 'fm' or 'additive'");
      }
      ins.additive = args[0] == "additive";
    } else {
      Operator& op = keyword == "modulator" ? ins.modulator : ins.carrier;
      // Maps each field name to the member it sets and its largest value. The pointers lead into
      // the operator chosen above, so the table is built anew on each call. Fields not named on
      // the line keep their value.
      const std::map<std::string, std::pair<int*, int>> fields = {
          {"mult", {&op.mult, 15}},       {"level", {&op.level, 63}},
          {"attack", {&op.attack, 15}},   {"decay", {&op.decay, 15}},
          {"sustain", {&op.sustain, 15}}, {"release", {&op.release, 15}},
          {"wave", {&op.wave, 3}},        {"ksl", {&op.ksl, 3}},
          {"tremolo", {&op.tremolo, 1}},  {"vibrato", {&op.vibrato, 1}},
          {"hold", {&op.hold, 1}},        {"ksr", {&op.ksr, 1}}};
      for (const std::string& a : args) {
        const std::size_t eq = a.find('=');
        const auto f = fields.find(a.substr(0, eq));
        // Without '=' the substr gives the whole word, so a bare "wave" would be found in the
        // table; the test for a missing '=' turns it away.
        if (eq == std::string::npos || f == fields.end())
          fail("unknown operator field '" + a + "'");
        *f->second.first = number(a.substr(eq + 1), 0, f->second.second, f->first);
      }
    }
  }

  void voice(const std::vector<std::string>& args) {
    if (args.size() < 3 || args.size() > 4) fail("voice takes: channel name instrument [note=..]");
    Voice v;
    v.channel = number(args[0], 0, Channels - 1, "channel");
    needName(args[1]);
    v.name = args[1];
    const std::optional<int> ins = findInstrument(args[2]);
    if (!ins) fail("no instrument '" + args[2] + "' (define it above)");
    v.instrument = *ins;
    if (args.size() == 4) {
      if (args[3].rfind("note=", 0) != 0) fail("'" + args[3] + "': expected note=..");
      // note returns 1 to 96, which leaves 0 free to mean that the voice has no note for 'x'.
      v.note = note(args[3].substr(5), 0, line_);
    }
    // One voice per channel lets layOut go from a channel back to its voice and lets the channel
    // number serve as the voice's instrument slot.
    for (const Voice& other : voices_) {
      if (other.channel == v.channel) fail("channel " + args[0] + " has a voice already");
      if (other.name == v.name) fail("voice '" + v.name + "' is defined twice");
    }
    voices_.push_back(v);
  }

  void track(const std::string& rest) {
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) fail("track takes: name: rows");
    const std::vector<std::string> name = split(rest.substr(0, colon));
    if (name.size() != 1) fail("track takes: name: rows");
    needName(name[0]);
    std::vector<Word> words = expand(rest.substr(colon + 1));
    // Words are checked here, unshifted, so that a typing error is reported at the track and not
    // at each use. Whether a shifted note is still in range can only be told in cell, when the
    // shift is known.
    for (const Word& w : words) check(w);
    // A second line for the same track name extends the track.
    std::vector<Word>& t = tracks_[name[0]];
    t.insert(t.end(), words.begin(), words.end());
  }

  // The row words of a line: groups "( .. )*N" and words "W*N" repeated, "$track", "$track+N"
  // and "$track-N" put in (shifted by N semitones), bar lines "|" dropped.
  std::vector<Word> expand(std::string text) {
    // Spaces around brackets and bars make them words of their own. "(C4 .)*2" becomes "(", "C4",
    // ".", ")", "*2", so the count after a bracket is a separate word, while "C4*2" stays whole.
    std::string spaced;
    for (char c : text) {
      if (c == '(' || c == ')' || c == '|') {
        spaced += ' ';
        spaced += c;
        spaced += ' ';
      } else {
        spaced += c;
      }
    }
    const std::vector<std::string> words = split(spaced);
    std::size_t at = 0;
    std::vector<Word> out = group(words, at, false);
    if (at != words.size()) fail("')' without '('");
    return out;
  }

  // Reads the count behind a closing bracket and moves past it. If the next word is no count, at
  // stays put and the group is played once.
  int repeatCount(const std::vector<std::string>& words, std::size_t& at) {
    if (at < words.size() && words[at].size() > 1 && words[at][0] == '*') {
      return number(words[at++].substr(1), 1, 64, "repeat");
    }
    return 1;
  }

  // Reads words until the closing bracket or the end, calling itself for nested groups. The
  // position is shared by reference, so the caller goes on right behind the inner group. "( C4 .
  // )*2 -" comes out as C4 . C4 . - and makes five rows.
  std::vector<Word> group(const std::vector<std::string>& words, std::size_t& at, bool inner) {
    std::vector<Word> out;
    while (at < words.size()) {
      const std::string w = words[at++];
      std::vector<Word> part;
      if (w == "|") continue;
      if (w == ")") {
        if (!inner) fail("')' without '('");
        return out;
      }
      if (w == "(") {
        part = group(words, at, true);
        if (at > words.size() || words[at - 1] != ")") fail("'(' without ')'");
        const int n = repeatCount(words, at);
        for (int i = 0; i < n; ++i) out.insert(out.end(), part.begin(), part.end());
        continue;
      }
      const std::size_t star = w.find('*');
      const std::string base = w.substr(0, star);
      const int n = star == std::string::npos ? 1 : number(w.substr(star + 1), 1, 64, "repeat");
      if (base.empty()) fail("'" + w + "': nothing to repeat");
      if (base[0] == '$') {
        part = trackWords(base);
      } else {
        part.push_back(Word{base, line_, 0});
      }
      for (int i = 0; i < n; ++i) out.insert(out.end(), part.begin(), part.end());
    }
    if (inner) fail("'(' without ')'");
    return out;
  }

  std::vector<Word> trackWords(const std::string& ref) {
    // Names contain no sign, so the first one starts the shift: "$bass-12" gives the name "bass"
    // and a shift of -12.
    std::size_t sign = ref.find_first_of("+-");
    const std::string name =
        ref.substr(1, sign == std::string::npos ? std::string::npos : sign - 1);
    const auto t = tracks_.find(name);
    if (t == tracks_.end()) fail("no track '" + name + "' (define it above)");
    const int shift = sign == std::string::npos ? 0
                                                : (ref[sign] == '-' ? -1 : 1) *
                                                      number(ref.substr(sign + 1), 0, 48, "shift");
    std::vector<Word> out = t->second;
    // Works on a copy, so the stored track is unchanged. Shifts add up: a track that holds "$a+12"
    // and is itself used with "-5" plays the notes of a at +7. The line becomes that of the
    // reference, where a range error can be put right.
    for (Word& w : out) {
      w.line = line_;
      w.transpose += shift;
    }
    return out;
  }

  // A note name: C4 is middle C; sharps '#', flats 'b'. The module's note number, 1-96.
  int note(const std::string& s, int transpose, int line) const {
    static const std::map<char, int> steps = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                              {'G', 7}, {'A', 9}, {'B', 11}};
    const auto step = s.empty() ? steps.end() : steps.find(s[0]);
    std::size_t at = 1;
    int semis = step == steps.end() ? 0 : step->second;
    // A flat may cross the octave: Cb4 starts from -1 and ends one semitone below C4. In "Bb3" the
    // capital is the note and the small letter the flat, 11 - 1 = 10.
    if (at < s.size() && (s[at] == '#' || s[at] == 'b')) semis += s[at++] == '#' ? 1 : -1;
    // Exactly one digit must be left after the letter and sign. The length is tested before s[at]
    // is read, so a short or empty word fails without reading past its end.
    if (step == steps.end() || at + 1 != s.size() ||
        !std::isdigit(static_cast<unsigned char>(s[at]))) {
      fail("'" + s + "' is not a row word (note like C4 or F#3, '.', '-', 'x', '@instrument')",
           line);
    }
    // C4 gives 12 * (4 + 1) = 60 and so module note 48. C8 gives 108 and note 96, the highest
    // allowed. C0 would give 0, which is refused because a zero note byte is an empty cell.
    const int midi = 12 * (s[at] - '0' + 1) + semis + transpose;
    const int n = midi - 12;  // the player sounds note n at about MIDI n + 12
    if (n < 1 || n > 96)
      fail("note '" + s + "' shifted by " + std::to_string(transpose) +
               " is out of the chip's range C#0-C8",
           line);
    return n;
  }

  void check(const Word& w) const {
    // An "@" word passes without a look-up, since its instrument may be defined further down.
    if (w.text == "." || w.text == "-" || w.text == "x" || w.text[0] == '@') return;
    note(w.text, 0, w.line);
  }

  std::optional<int> findInstrument(const std::string& name) const {
    for (std::size_t i = 0; i < instruments_.size(); ++i) {
      if (instruments_[i].name == name) return static_cast<int>(i);
    }
    return std::nullopt;
  }

  const Voice* findVoice(const std::string& name) const {
    for (const Voice& v : voices_) {
      if (v.name == name) return &v;
    }
    return nullptr;
  }

  // Packs an instrument into its 12 bytes, with the carrier's byte before the modulator's in each
  // pair.
  static std::array<std::uint8_t, 12> instrumentBytes(const Instrument& ins) {
    auto character = [](const Operator& o) {
      return static_cast<std::uint8_t>(o.tremolo << 7 | o.vibrato << 6 | o.hold << 5 | o.ksr << 4 |
                                       o.mult);
    };
    // The loader flips bit 7 when bit 6 is set; the same flip here gives the register wanted.
    auto level = [](const Operator& o) {
      // With ksl 1 and level 10 the register is 0x4a; bit 6 is set, so 0xca is stored and the
      // loader's flip brings back 0x4a. With ksl 2 bit 6 is clear and 0x80 is stored as it is.
      const int reg = o.ksl << 6 | o.level;
      return static_cast<std::uint8_t>(reg ^ ((reg & 0x40) << 1));
    };
    auto envelope = [](int high, int low) { return static_cast<std::uint8_t>(high << 4 | low); };
    const Operator& c = ins.carrier;
    const Operator& m = ins.modulator;
    return {character(c),
            character(m),
            level(c),
            level(m),
            envelope(c.attack, c.decay),
            envelope(m.attack, m.decay),
            envelope(c.sustain, c.release),
            envelope(m.sustain, m.release),
            static_cast<std::uint8_t>(ins.feedback << 1 | (ins.additive ? 1 : 0)),
            static_cast<std::uint8_t>(c.wave),
            static_cast<std::uint8_t>(m.wave),
            static_cast<std::uint8_t>(ins.fine << 4)};
  }

  // The instrument slot `@name` selects: a voice's own slot when it starts with that instrument,
  // otherwise one of the slots after the nine channels'.
  int slotOf(int instrument) const {
    // If several voices start with the instrument, the first one declared gives the slot; the
    // slots of the others hold the same bytes.
    for (const Voice& v : voices_) {
      if (v.instrument == instrument) return v.channel;
    }
    return instruments_[instrument].slot;
  }

  // Turns a row word into its cell. Selecting an instrument uses up both bytes, so that voice
  // cannot play a new note on the same row. 'x' plays the voice's fixed note and ignores a track's
  // shift.
  Cell cell(const Word& w, const Voice& v) const {
    if (w.text == ".") return {};
    if (w.text == "-") return {KeyOff, 0};
    if (w.text == "x") {
      if (v.note == 0) fail("voice '" + v.name + "' has no note=.. for 'x'", w.line);
      return {static_cast<std::uint8_t>(v.note), 0};
    }
    if (w.text[0] == '@') {
      const std::optional<int> ins = findInstrument(w.text.substr(1));
      if (!ins) fail("no instrument '" + w.text.substr(1) + "'", w.line);
      return {SelectInstrument, static_cast<std::uint8_t>(slotOf(*ins))};
    }
    return {static_cast<std::uint8_t>(note(w.text, w.transpose, w.line)), 0};
  }

  // Puts an effect on a row of a pattern, in the first cell whose effect byte is free.
  void effect(std::array<Cell, Rows * Channels>& cells, int row, std::uint8_t code,
              const Pattern& p, const std::string& why) const {
    for (int c = 0; c < Channels; ++c) {
      Cell& cell = cells[row * Channels + c];
      // The note test is needed because slot 0 in a select cell looks just like a free effect
      // byte; writing there would change the instrument chosen. Key-off cells, at 0x7f, can still
      // take an effect.
      if (cell.note < SelectInstrument && cell.effect == 0) {
        cell.effect = code;
        return;
      }
    }
    fail("pattern '" + p.name + "': row " + std::to_string(row) + " has no free cell for the " +
             why + " (every voice selects an instrument there)",
         p.line);
  }

  // The order of steps matters: instrument slots are given out first because cell needs them
  // through slotOf, and patterns are numbered before the buffer is sized by their count.
  std::vector<std::uint8_t> layOut() {
    if (voices_.empty()) fail("the score has no voice");
    if (order_.empty()) fail("the score has no order line");
    if (order_.size() > MaxOrder)
      fail("the order list has more than 50 entries", order_.back().second);

    // Instruments that no voice starts with take the slots after the channels'.
    int nextSlot = Channels;
    for (std::size_t i = 0; i < instruments_.size(); ++i) {
      bool starts = false;
      for (const Voice& v : voices_) starts = starts || v.instrument == static_cast<int>(i);
      if (!starts) instruments_[i].slot = nextSlot++;
    }
    // Slot 128 would begin at byte 128 * 12 = 1536 and overwrite the order list, so this has to be
    // checked before instruments are copied.
    if (nextSlot > 128) fail("more than 128 instrument slots");

    // Patterns are numbered as the order list first plays them; unplayed ones are left out.
    std::vector<int> numbered;  // pattern index by module pattern number
    std::vector<std::uint8_t> order;
    for (const auto& [name, line] : order_) {
      int index = -1;
      for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (patterns_[i].name == name) index = static_cast<int>(i);
      }
      if (index < 0) fail("no pattern '" + name + "'", line);
      // Looks for the pattern among those numbered so far and adds it if it is new. An order of A
      // B A C numbers them A = 0, B = 1, C = 2 and stores 0 1 0 2.
      int number = 0;
      while (number < static_cast<int>(numbered.size()) && numbered[number] != index) ++number;
      if (number == static_cast<int>(numbered.size())) numbered.push_back(index);
      order.push_back(static_cast<std::uint8_t>(number));
    }
    if (numbered.size() > MaxPatterns)
      fail("more than 50 patterns are played", order_.back().second);

    // Zero bytes are empty cells, and slots without an instrument stay zero. Three patterns make
    // 1587 + 3 * 1152 = 5043 bytes.
    std::vector<std::uint8_t> bytes(PatternsOffset + PatternBytes * numbered.size(), 0);
    for (const Voice& v : voices_) {
      const auto ins = instrumentBytes(instruments_[v.instrument]);
      std::copy(ins.begin(), ins.end(), bytes.begin() + v.channel * 12);
    }
    for (const Instrument& ins : instruments_) {
      if (ins.slot < 0) continue;
      const auto b = instrumentBytes(ins);
      std::copy(b.begin(), b.end(), bytes.begin() + ins.slot * 12);
    }
    // The filler goes in before the entries are copied over it. With at most 50 entries in 51
    // bytes, at least one 0xff is left after the last entry.
    std::fill(bytes.begin() + OrderOffset, bytes.begin() + PatternsOffset, 0xff);
    std::copy(order.begin(), order.end(), bytes.begin() + OrderOffset);

    for (std::size_t number = 0; number < numbered.size(); ++number) {
      const Pattern& p = patterns_[numbered[number]];
      std::array<Cell, Rows * Channels> cells{};
      // Must come before the loop below: it makes sure that every voice has exactly this many
      // words, so words[r] stays in range.
      const int rows = patternRows(p);
      for (const auto& [channel, words] : p.voices) {
        // The search cannot fail, because channels get into a pattern only through findVoice and
        // voices are not removed.
        const Voice& v = *std::find_if(voices_.begin(), voices_.end(),
                                       [c = channel](const Voice& x) { return x.channel == c; });
        for (int r = 0; r < rows; ++r) cells[r * Channels + channel] = cell(words[r], v);
      }
      // Pattern 0 is the one the order list starts with, so the speed is set on the first row
      // played. Speed 2 is stored as 0xf0 + 2 - 1 = 0xf1.
      if (number == 0) {
        effect(cells, 0, static_cast<std::uint8_t>(EffectSpeed + speed_ - 1), p, "speed");
      }
      // The break goes on the last written row, and the rows after it stay empty. If pattern 0 has
      // a single row, speed and break share it in different cells, since effect skips a cell that
      // already has one.
      if (rows < Rows) effect(cells, rows - 1, EffectBreak, p, "pattern break");
      std::uint8_t* out = bytes.data() + PatternsOffset + number * PatternBytes;
      for (const Cell& c : cells) {
        *out++ = c.note;
        *out++ = c.effect;
      }
    }
    return bytes;
  }

  // Every voice of a pattern plays the same number of rows, 1 to 64.
  int patternRows(const Pattern& p) const {
    if (p.voices.empty()) fail("pattern '" + p.name + "' has no rows", p.line);
    // The lowest channel in the pattern sets the row count that the other voices are measured
    // against.
    const std::size_t rows = p.voices.begin()->second.size();
    for (const auto& [channel, words] : p.voices) {
      if (words.size() != rows) {
        fail("pattern '" + p.name + "': voice '" + voiceName(channel) + "' has " +
                 std::to_string(words.size()) + " rows, voice '" +
                 voiceName(p.voices.begin()->first) + "' has " + std::to_string(rows),
             p.line);
      }
    }
    if (rows == 0 || rows > Rows) {
      fail("pattern '" + p.name + "' has " + std::to_string(rows) + " rows (1-64)", p.line);
    }
    return static_cast<int>(rows);
  }

  std::string voiceName(int channel) const {
    for (const Voice& v : voices_) {
      if (v.channel == channel) return v.name;
    }
    return "?";
  }
};

}  // namespace

std::vector<std::uint8_t> compileScore(const std::string& text, const std::string& fileName) {
  // Each score gets a new Compiler, so that no voices, tracks or line numbers carry over from
  // another one.
  return Compiler(fileName).compile(text);
}

}  // namespace nib::dataset
