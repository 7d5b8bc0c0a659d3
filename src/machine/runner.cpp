// SPDX-License-Identifier: GPL-2.0-or-later
// The program runner shared by the window and the headless backend.
#include "machine/runner.h"

#include <algorithm>
#include <memory>
#include <new>

#include "machine/machine.h"
#include "machine/runtime_error.h"

namespace nib {

namespace {

// Light grey on black: what the BIOS clears to, and how DOS writes a program's message.
constexpr std::uint8_t PlainAttribute = 0x07;

bool rowUsed(const std::array<std::uint8_t, TextBytes>& text, int row) {
  for (int column = 0; column < TextColumns; ++column) {
    const std::uint8_t ch = text[(row * TextColumns + column) * 2];
    const std::uint8_t attr = text[(row * TextColumns + column) * 2 + 1];
    if ((ch != 0x00 && ch != 0x20 && ch != 0xFF) || attr != PlainAttribute) return true;
  }
  return false;
}

// Decides, byte by byte, whether a key was pressed that ends a held screen. A modifier or a
// lock key alone does not: the player may be reaching for Alt+Enter (the window turns it into
// the full-screen toggle, and Alt reaches us alone) or leaving with Alt+Tab, which the desktop
// may or may not keep to itself.
class HeldScreenKeys {
 public:
  bool endsWait(std::uint8_t b) {
    if (b == 0xE0) {
      greyKey_ = true;
      return false;
    }
    if (b == 0xE1) return true;  // only the Pause key sends it
    const bool grey = greyKey_;
    greyKey_ = false;
    const std::uint8_t code = b & 0x7F;
    const bool released = (b & 0x80) != 0;
    if (code == 0x38) {  // left Alt, or right Alt after E0h
      altHeld_ = !released;
      return false;
    }
    if (released) return false;
    switch (code) {
      case 0x1D:  // Ctrl, either side
      case 0x2A:  // left Shift, and the shift E0h sends around a grey key
      case 0x36:  // right Shift
        return false;
      case 0x3A:  // Caps Lock
        return false;
      case 0x45:  // Num Lock
      case 0x46:  // Scroll Lock; after E0h it is Ctrl+Break, a key
        return grey;
      case 0x5B:  // the Windows keys come only after E0h
      case 0x5C:
        return !grey;
      case 0x0F:  // Tab
      case 0x1C:  // Enter, and the keypad's after E0h
        return !altHeld_;
      default:
        return true;
    }
  }

 private:
  bool greyKey_ = false;
  bool altHeld_ = false;
};

// Shows the screen and waits for a key press; key releases and the keys already typed before
// the screen was shown do not count, so the release of the key that ended the game (or a key
// typed ahead into the fade) cannot end the wait unseen.
void waitForKeyPress(Machine& m, Backend& backend) {
  std::vector<StampedByte> bytes;
  backend.takeInput(bytes);
  m.publish();
  struct Held {
    Backend& backend;
    explicit Held(Backend& b) : backend(b) { backend.holdingLastScreen(true); }
    ~Held() { backend.holdingLastScreen(false); }
  } held(backend);
  HeldScreenKeys keys;
  for (;;) {
    if (backend.quitRequested() || !backend.waitForInput() || backend.quitRequested()) return;
    bytes.clear();
    backend.takeInput(bytes);
    for (const StampedByte& b : bytes) {
      if (keys.endsWait(b.byte)) return;
    }
  }
}

}  // namespace

ErrorScreen errorScreen(const Display& left, const std::string& error) {
  std::array<std::uint8_t, TextBytes> text{};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    text[i] = ' ';
    text[i + 1] = PlainAttribute;
  }
  int row = 0;
  if (left.mode == VideoMode::Text) {
    text = left.text;
    for (int r = 0; r < TextRows; ++r) {
      if (rowUsed(text, r)) row = r + 1;
    }
  }
  const auto scrollUp = [&text] {
    std::copy(text.begin() + TextColumns * 2, text.end(), text.begin());
    for (int column = 0; column < TextColumns; ++column) {
      text[((TextRows - 1) * TextColumns + column) * 2] = ' ';
      text[((TextRows - 1) * TextColumns + column) * 2 + 1] = PlainAttribute;
    }
  };
  for (std::size_t start = 0; start == 0 || start < error.size(); start += TextColumns) {
    if (row == TextRows) {
      scrollUp();
      row = TextRows - 1;
    }
    const std::string part = error.substr(start, TextColumns);
    for (std::size_t column = 0; column < part.size(); ++column) {
      text[(static_cast<std::size_t>(row) * TextColumns + column) * 2] =
          static_cast<std::uint8_t>(part[column]);
      text[(static_cast<std::size_t>(row) * TextColumns + column) * 2 + 1] = PlainAttribute;
    }
    ++row;
  }
  return {text, std::min(row, TextRows - 1)};
}

ProgramOutcome runProgram(Backend& backend, const std::function<int()>& program,
                          EndScreen endScreen, const RunSession& session) {
  ProgramOutcome outcome;
  Machine m(backend);
  MachineScope scope(m);
  std::unique_ptr<SessionWriter> writer;
  if (session.replay != nullptr) {
    const SessionHeader& h = session.replay->header;
    m.bios.setLocks(h.numLock, h.capsLock, false);
    m.replay(*session.replay, session.fast);
  } else {
    backend.prepare(m);
  }
  if (!session.recordPath.empty()) {
    SessionHeader header = session.recordHeader;
    header.numLock = (m.bios.flags17 & Flags17NumLock) != 0;
    header.capsLock = (m.bios.flags17 & Flags17CapsLock) != 0;
    header.audio = m.audio() != nullptr;
    try {
      writer = std::make_unique<SessionWriter>(session.recordPath, header);
    } catch (const SessionError& e) {
      outcome.exitCode = ErrorCannotRecord;
      outcome.recordError = e.what();
      return outcome;
    }
    m.record(writer.get());
  }
  try {
    outcome.exitCode = program();
  } catch (const ProgramQuit&) {
    outcome.exitCode = 0;
  } catch (const ReplayDiffers& e) {
    outcome.replayDifference = e.what();
  } catch (const RuntimeError& e) {
    outcome.exitCode = e.code;
    outcome.error = e.what();
    outcome.hint = e.hint;
  } catch (const std::bad_alloc&) {
    outcome.exitCode = ErrorOutOfMemory;
    outcome.error = RuntimeError(ErrorOutOfMemory, "allocate", "memory", "out of memory").what();
  }
  outcome.endedInText = m.display.mode == VideoMode::Text;
  outcome.text = m.display.text;
  outcome.clock = m.now();
  outcome.hostTime = m.hostTime();
  outcome.ticks = m.ticks();
  outcome.published = m.published();
  outcome.finalHash = hashShownDisplay(m.display);
  if (outcome.replayDifference.empty()) {
    try {
      m.checkReplayEnd(outcome.exitCode);
    } catch (const ReplayDiffers& e) {
      outcome.replayDifference = e.what();
    }
  }
  if (!outcome.replayDifference.empty()) outcome.exitCode = ErrorReplayDiffers;
  m.recordEnd(outcome.exitCode);
  m.record(nullptr);
  outcome.recordError = m.recordError();

  if (!outcome.error.empty()) {
    const auto shown = errorScreen(m.display, outcome.error);
    if (m.display.mode != VideoMode::Text) m.display.setMode(VideoMode::Text);
    m.display.text = shown.text;
    m.display.cursorRow = static_cast<std::uint8_t>(shown.nextRow);
    m.display.cursorColumn = 0;
    waitForKeyPress(m, backend);
  } else if (endScreen == EndScreen::Keep && outcome.endedInText) {
    waitForKeyPress(m, backend);
  }
  return outcome;
}

}  // namespace nib
