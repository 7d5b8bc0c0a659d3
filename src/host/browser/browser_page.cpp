// SPDX-License-Identifier: GPL-2.0-or-later
// The page's entry into the program and the calls the page's script makes into it.
#include "host/browser/browser_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/browser/browser_backend.h"
#include "host/browser/browser_keys.h"
#include "host/key_table.h"
#include "host/pad_buttons.h"
#include "host/program_options.h"
#include "host/text_dump.h"
#include "machine/runtime_error.h"
#include "machine/system_memory.h"

namespace nib {

namespace {

// Alt+Enter is the window's full-screen key, and the page's too; it never reaches the program.
bool isFullScreenKey(const EmscriptenKeyboardEvent& e) {
  const std::string code = e.code;
  return e.altKey && (code == "Enter" || code == "NumpadEnter");
}

EM_JS(void, nibToggleFullScreen, (), { Module.nibPage.toggleFullScreen(); });
EM_JS(void, nibWakeProgram, (), {
  if (Module.nibWake) Module.nibWake();
});
EM_JS(void, nibProgramEnded, (int code, const char* error, const char* text, const char* run),
      { Module.nibPage.ended(code, UTF8ToString(error), UTF8ToString(text), UTF8ToString(run)); });
EM_JS(void, nibRunNote, (const char* text), { Module.nibPage.runNote(UTF8ToString(text)); });

// True tells the browser to keep its own meaning of the key (scrolling, focus moves, menus)
// away: the programs use them all.
EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  BrowserBackend* backend = activeBrowserBackend();
  if (!backend) return EM_FALSE;
  if (isFullScreenKey(*e)) {
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && !e->repeat) nibToggleFullScreen();
    return EM_TRUE;
  }
  backend->keyEvent(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat != 0, e->shiftKey != 0,
                    e->ctrlKey != 0, e->altKey != 0);
  nibWakeProgram();
  return EM_TRUE;
}

std::vector<std::int16_t> audioBuffer;
const PageProgram* pageProgram = nullptr;
std::string answer;
std::uint64_t endedScreenHash = 0;

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why the recorded run at `path` cannot be replayed here (empty when it can), read into
// `session`. The file comes from outside the page: only the run's reader looks at its bytes.
std::string runProblem(const PageProgram& page, const std::string& path, Session& session) {
  const std::string name = baseName(path);
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) != 0 &&
           bytes.size() <= MaxSessionFileBytes) {
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return name + ": cannot be read";
  } else {
    return name + ": cannot be read";
  }
  try {
    session = parseSession(bytes, name);
  } catch (const SessionError& e) {
    return e.what();
  }
  if (session.header.program != page.name) {
    const std::string& other = session.header.program;
    const std::string where = other == "leveledit"     ? "; play it on the editor's page"
                              : other == "nibblotgame" ? "; play it on the game's page"
                                                       : "";
    return name + " is a run of " + other + ", not of " + page.name + where;
  }
  try {
    const std::string differs =
        dataSetDifference(session.header.files, hashDataFiles(page.dataFiles));
    if (!differs.empty()) return "Cannot replay " + name + " here: " + differs;
  } catch (const RuntimeError& e) {
    return "Cannot replay " + name + " here: " + e.what();
  }
  return {};
}

}  // namespace

int runInPage(const PageProgram& page, const std::vector<std::string>& args) {
  if (chdir("/data") != 0) std::perror("/data");
  pageProgram = &page;
  BrowserBackend backend;
  std::string error;
  const ProgramOptions options = parseProgramOptions(args, error);
  Session session;
  RunSession run;
  if (!error.empty()) {
    nibRunNote(error.c_str());
  } else if (!options.replay.empty()) {
    // Checked before the page started anew; a file that changed since plays nothing.
    const std::string problem = runProblem(page, options.replay, session);
    if (!problem.empty()) {
      nibRunNote(problem.c_str());
    } else {
      if (!session.complete) {
        nibRunNote((baseName(options.replay) +
                    " was cut off before the run ended: it plays as far as it goes.")
                       .c_str());
      }
      run.replay = &session;
      run.fast = options.fast;
      if (!session.header.audio) backend.removeAudio();
      if (options.fast) backend.replayFast();
    }
  } else if (!options.record.empty()) {
    try {
      run.recordHeader.files = hashDataFiles(page.dataFiles);
      run.recordHeader.program = page.name;
      run.recordPath = options.record;
    } catch (const RuntimeError& e) {
      nibRunNote((std::string("Cannot record: ") + e.what()).c_str());
    }
  }
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  const ProgramOutcome outcome = runProgram(backend, page.program, page.endScreen, run);
  backend.drawTaken();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  endedScreenHash = outcome.finalHash;
  reportOutcome(outcome);
  const std::string text =
      outcome.endedInText ? textScreenToUtf8(outcome.text.data(), false) : std::string();
  std::string runEnd;
  if (!outcome.replayDifference.empty()) {
    runEnd = baseName(options.replay) + ": " + outcome.replayDifference;
  } else if (!outcome.recordError.empty()) {
    runEnd = "The recording stopped: " + outcome.recordError;
  }
  nibProgramEnded(outcome.exitCode, outcome.error.c_str(), text.c_str(), runEnd.c_str());
  return outcome.exitCode;
}

}  // namespace nib

// Called by the page's script.
extern "C" {

// A gamepad's control pressed, let go or repeating, as the key it stands for (a HID usage).
EMSCRIPTEN_KEEPALIVE void nibPadKey(int usage, int down, int repeat) {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  if (!backend) return;
  backend->padKeyEvent(static_cast<std::uint16_t>(usage), down != 0, repeat != 0);
  nib::nibWakeProgram();
}

// The key a pad's button types, by its number in the browser's standard gamepad layout; 0 for a
// button that types nothing.
EMSCRIPTEN_KEEPALIVE int nibPadButtonKey(int standardButton) {
  using nib::PadButton;
  switch (standardButton) {
    case 0:
      return nib::padButtonKey(PadButton::A);
    case 8:
      return nib::padButtonKey(PadButton::Back);
    case 9:
      return nib::padButtonKey(PadButton::Start);
    case 12:
      return nib::padButtonKey(PadButton::DpadUp);
    case 13:
      return nib::padButtonKey(PadButton::DpadDown);
    case 14:
      return nib::padButtonKey(PadButton::DpadLeft);
    case 15:
      return nib::padButtonKey(PadButton::DpadRight);
    default:
      return 0;
  }
}

// The KeyboardEvent code of the key that types the character `c`, with Shift held when `*shift`
// comes back 1; empty for a character no key types. For the page's text entry from a phone's own
// keyboard, which gives characters rather than keys.
EMSCRIPTEN_KEEPALIVE const char* nibKeyOfCharacter(int c, int* shift) {
  const nib::CharacterKey key = nib::keyOfCharacter(static_cast<char>(c));
  *shift = key.shift ? 1 : 0;
  nib::answer = c > 0 && c < 128 ? std::string(nib::codeOfHidUsage(key.usage)) : std::string();
  return nib::answer.c_str();
}

// The next `count` frames of the mix, signed 16-bit mono at the mixer's rate; null when no
// program runs.
EMSCRIPTEN_KEEPALIVE const std::int16_t* nibAudioRender(int count) {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  if (!backend || count <= 0) return nullptr;
  nib::audioBuffer.resize(static_cast<std::size_t>(count));
  backend->renderAudio(nib::audioBuffer.data(), count);
  return nib::audioBuffer.data();
}

// The last presented frame before scaling, as 0xAARRGGBB words; its size through the two
// pointers. For the page's tests.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* nibSourceFrame(int* w, int* h) {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  if (!backend) return nullptr;
  const auto& pixels = backend->sourceFrame(*w, *h);
  return pixels.data();
}

// The display memory the last presented frame showed (text cells, the 320 x 200 frame or the
// 640 x 400 planes flattened), its size through the pointer. For the page's tests.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* nibShownMemory(int* size) {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  if (!backend) return nullptr;
  *size = static_cast<int>(backend->shown().memory.size());
  return backend->shown().memory.data();
}

// The last scan bytes the program took, oldest first, their count through the pointer. For the
// page's tests.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* nibRecentScanBytes(int* size) {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  if (!backend) return nullptr;
  *size = static_cast<int>(backend->recentScanBytes().size());
  return backend->recentScanBytes().data();
}

// Retraces the program's clock has passed, for the page's figures.
EMSCRIPTEN_KEEPALIVE double nibRetraces() {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  return backend ? static_cast<double>(backend->retracesCounted()) : 0;
}

// What the start-up screen reports as free memory, for the page's tests.
EMSCRIPTEN_KEEPALIVE double nibAvailableMemory() {
  return static_cast<double>(nib::availableSystemMemory());
}

// Why the recorded run at `path` cannot be replayed by this page's program; empty when it can.
EMSCRIPTEN_KEEPALIVE const char* nibCheckRun(const char* path) {
  nib::Session session;
  nib::answer = nib::pageProgram ? nib::runProblem(*nib::pageProgram, path, session)
                                 : std::string("the program has not started yet");
  return nib::answer.c_str();
}

// Ends the program as closing its window would: a recording gets its end.
EMSCRIPTEN_KEEPALIVE void nibStopRun() {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  if (!backend) return;
  backend->requestQuit();
  nib::nibWakeProgram();
}

// hashShownDisplay of the last display presented, 16 hex digits; after the end, of the display
// the program ended on (a recording's End keeps the same), which need not have been presented.
EMSCRIPTEN_KEEPALIVE const char* nibScreenHash() {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  char text[24];
  std::snprintf(
      text, sizeof text, "%016llx",
      static_cast<unsigned long long>(backend ? backend->shownHash() : nib::endedScreenHash));
  nib::answer = text;
  return nib::answer.c_str();
}

// The program's clock in microseconds, for the page's tests of its pace against the browser's.
EMSCRIPTEN_KEEPALIVE double nibClockMicros() {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  return backend ? static_cast<double>(backend->now()) : 0;
}
}
