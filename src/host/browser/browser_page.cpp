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
#include "host/pad_buttons.h"
#include "host/text_dump.h"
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
EM_JS(void, nibProgramEnded, (int code, const char* error, const char* text),
      { Module.nibPage.ended(code, UTF8ToString(error), UTF8ToString(text)); });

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

}  // namespace

int runInPage(const std::function<int()>& program, EndScreen endScreen) {
  if (chdir("/data") != 0) std::perror("/data");
  BrowserBackend backend;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  const ProgramOutcome outcome = runProgram(backend, program, endScreen);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  reportOutcome(outcome);
  const std::string text =
      outcome.endedInText ? textScreenToUtf8(outcome.text.data(), false) : std::string();
  nibProgramEnded(outcome.exitCode, outcome.error.c_str(), text.c_str());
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

// The program's clock in microseconds, for the page's tests of its pace against the browser's.
EMSCRIPTEN_KEEPALIVE double nibClockMicros() {
  nib::BrowserBackend* backend = nib::activeBrowserBackend();
  return backend ? static_cast<double>(backend->now()) : 0;
}
}
