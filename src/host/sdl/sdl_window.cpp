// SPDX-License-Identifier: GPL-2.0-or-later
// The window thread: it opens the window, turns SDL events into key bytes for the program and
// window changes for the presenters, draws here when no render thread does, and runs the
// program thread beside it.
#include "host/sdl/sdl_window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/key_table.h"
#include "host/sdl/frame_schedule.h"
#include "host/sdl/presenter_choice.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_backend.h"
#include "host/sdl/sdl_gamepad.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/window_shared.h"
#include "host/sdl/window_system.h"
#include "host/sdl/x11_full_screen.h"
#include "host/text_dump.h"
#include "machine/runner.h"

namespace nib {

namespace {

// Runs a program on a second thread while the calling thread loops over SDL events until that
// program sets `done`. Key and gamepad bytes are stamped and queued under the shared mutex, and a
// notify then wakes whoever waits for input. Frames come back through the same shared state: a
// render thread shows them or, while `presenting_.here` is set, the loop draws what the schedule
// says is due. Closing the window only raises the quit flag; the loop goes on until the program
// has ended, and the thread is joined before the window, the audio and SDL go down.
bool windowEventNeedsDrawing(Uint8 event) {
  switch (event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      return true;
    default:
      return false;
  }
}

// Without a display SDL falls back to a video driver that shows nothing, and the program would
// run unseen, waiting for a key no one can press. Those drivers serve only when asked for by
// name. Gives why the window cannot be shown when SDL took one of them unasked, else empty.
std::string unseenVideoDriver() {
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string driver = current ? current : "";
  if (driver != "offscreen" && driver != "dummy") return {};
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const std::string asked = hint ? hint : "";
  // The hint may list several drivers. With "x11,dummy" and the dummy driver running, the first
  // pass compares "x11", the second starts at 4, matches "dummy" and returns empty: it was asked
  // for.
  for (std::size_t at = 0; at <= asked.size();) {
    std::size_t end = asked.find(',', at);
    if (end == std::string::npos) end = asked.size();
    if (SDL_strcasecmp(asked.substr(at, end - at).c_str(), driver.c_str()) == 0) return {};
    at = end + 1;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == 0) && (wayland == nullptr || *wayland == 0))
    return "no display (DISPLAY is not set)";
  return std::string("no display could be opened (DISPLAY=") + (x11 ? x11 : "") +
         (wayland ? std::string(", WAYLAND_DISPLAY=") + wayland : std::string()) + ")";
}

// Its methods run on the thread that called runInWindow, so its own fields need no lock; what the
// program thread must see goes through `shared_`.
class Window {
 public:
  Window(WindowShared& shared, WindowObserver& observer) : shared_(shared), observer_(observer) {}

  bool open(const std::string& title) {
    title_ = title;
    return openPresentingWindow(title, shared_, observer_, presenting_);
  }

  // Handles events until the program thread has ended.
  void run() {
    while (!shared_.done) {
      SDL_Event ev;
      // Even with no events the wait ends after at most 250 ms when a render thread draws, so
      // `done`, a handover and the held title are still noticed.
      if (SDL_WaitEventTimeout(&ev, drawsHere() ? fallbackTimeout() : 250)) {
        // Drains the whole queue before drawing, so a burst of events costs one draw at most.
        do {
          handle(ev);
        } while (SDL_PollEvent(&ev));
      }
      if (presenting_.renderThread && presenting_.renderThread->handedOver()) {
        // The render thread's object goes first, so that it and the CPU presenter never hold the
        // window together.
        presenting_.renderThread.reset();
        if (!presentOnTheCpu(presenting_, shared_, observer_)) {
          std::fputs("Cannot present frames any more: the window has no surface\n", stderr);
          // This only asks the program to end; the loop keeps serving events until `done` is set.
          requestQuit();
        }
        schedule_.drawAgain();  // the first frame after the change is drawn in full
      }
      if (drawsHere()) drawHere();
      // Compared with what the title says now, so SDL is called only when the state flips.
      if (shared_.lastScreenHeld != titleSaysHeld_) {
        titleSaysHeld_ = !titleSaysHeld_;
        SDL_SetWindowTitle(presenting_.window,
                           (title_ + (titleSaysHeld_ ? HeldTitleEnding : "")).c_str());
      }
    }
  }

 private:
  void handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        requestQuit();
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) requestQuit();
        if (windowEventNeedsDrawing(ev.window.event)) {
          noteWindowSize(presenting_.window, shared_, observer_);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        key(ev.key);
        break;
      default: {
        std::vector<std::uint8_t> bytes;
        if (gamepads_.handle(ev, bytes)) deliver(bytes);
        break;
      }
    }
  }

  // The flag is set under the mutex although it is atomic: a waiter that has just tested it and is
  // about to sleep would otherwise miss the notify.
  void requestQuit() {
    {
      std::lock_guard lock(shared_.mutex);
      shared_.quit = true;
    }
    shared_.input.notify_all();
  }

  void key(const SDL_KeyboardEvent& k) {
    const SDL_Scancode code = k.keysym.scancode;
    const bool isEnter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    // Alt+Enter switches full screen and is kept from the program. Auto-repeats are swallowed too
    // but do not toggle again, or holding the keys would flip the window back and forth.
    if (k.type == SDL_KEYDOWN && isEnter && (k.keysym.mod & KMOD_ALT)) {
      if (!k.repeat && fullScreen_.toggle(presenting_.window)) {
        noteWindowSize(presenting_.window, shared_, observer_);
      }
      swallowedEnter_ = code;
      return;
    }
    // The release is swallowed as well, even if Alt was let go first; the program would otherwise
    // get a release for a press it never saw.
    if (k.type == SDL_KEYUP && code == swallowedEnter_) {
      swallowedEnter_ = SDL_SCANCODE_UNKNOWN;
      return;
    }
    std::vector<std::uint8_t> bytes;
    appendScanBytes(static_cast<std::uint16_t>(code), k.type == SDL_KEYDOWN, k.repeat != 0,
                    keyModifiersFromSdl(k.keysym.mod), bytes);
    deliver(bytes);
  }

  void deliver(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    {
      std::lock_guard lock(shared_.mutex);
      // One stamp serves all the bytes of an event. Subtracting `base` puts it on the machine's
      // clock, while the observer gets the raw time.
      const std::uint64_t arrived = monotonicMicros();
      for (std::uint8_t b : bytes)
        shared_.keyBytes.push_back(StampedByte{arrived - shared_.base, b});
      observer_.onKeyQueued(arrived);
    }
    shared_.input.notify_all();
  }

  // Without a render thread: wake for the next blink change, if anything blinks.
  int fallbackTimeout() const {
    const std::uint64_t blink = schedule_.nextBlinkAt(shared_.retraces());
    if (blink == 0) return 250;
    const std::uint64_t at = shared_.base + blink, now = monotonicMicros();
    // Rounds up past the change, so the loop does not wake just before it: 2400 microseconds ahead
    // gives 3 ms, and a time already past gives 1 ms.
    return static_cast<int>((at > now ? at - now : 0) / 1000 + 1);
  }

  void drawHere() {
    // Cleared before the frame is looked at, so that one published during the draw can raise a
    // wake of its own.
    shared_.wakePending = false;
    FrameSchedule::Turn turn;
    {
      // The lock covers only the choice of what to draw; the drawing works from the schedule's
      // frame with the lock released, so the program can publish meanwhile.
      std::lock_guard lock(shared_.mutex);
      turn = schedule_.next(shared_, shared_.retraces());
    }
    if (!turn.draw) return;
    const double c0 = threadCpuMicros();
    const bool presented = presenting_.here->draw(schedule_.frame(), turn.retraces,
                                                  turn.windowChanged, turn.outW, turn.outH);
    if (presented) {
      observer_.onPresent(schedule_.frameSequence(), threadCpuMicros() - c0, monotonicMicros());
    }
    schedule_.drawn(turn.retraces);
  }

  bool drawsHere() const { return presenting_.here != nullptr; }

  WindowShared& shared_;
  WindowObserver& observer_;
  std::string title_;
  bool titleSaysHeld_ = false;
  FullScreenToggle fullScreen_;
  FrameSchedule schedule_;
  SDL_Scancode swallowedEnter_ = SDL_SCANCODE_UNKNOWN;
  Gamepads gamepads_;
  PresentingWindow presenting_;  // last: the presenters and the window go before the pads
};

}  // namespace

int runInWindow(const std::string& title, const std::function<int()>& program,
                WindowObserver* observer, EndScreen endScreen, const RunSession& session,
                ProgramOutcome* result) {
  // Its hooks do nothing, so the rest can call `watcher` without testing for null.
  WindowObserver unobserved;
  WindowObserver& watcher = observer ? *observer : unobserved;
  prepareWindowSystem();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
    return 1;
  }
  if (const std::string why = unseenVideoDriver(); !why.empty()) {
    std::fprintf(stderr, "Cannot open the window: %s\n", why.c_str());
    SDL_Quit();
    return 1;
  }
  WindowShared shared;
  shared.base = monotonicMicros();
  shared.wakeEvent = SDL_RegisterEvents(1);
  bool scrollLock = false;
  // Needs SDL started for the modifier state, and no lock, as the program thread does not exist
  // yet. The BIOS state has no place for Scroll Lock here, so that value is dropped.
  lockStateFromSdl(static_cast<std::uint16_t>(SDL_GetModState()), shared.numLock, shared.capsLock,
                   scrollLock);

  // Declared before `audio`, so the mixer outlives the device that plays from it.
  AudioMixer mixer;
  SdlAudio audio;
  if (audio.open(mixer, shared.base)) shared.audio = &mixer;

  ProgramOutcome outcome;
  {
    Window window(shared, watcher);
    if (!window.open(title)) {
      std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
      SDL_Quit();
      return 1;
    }
    std::thread programThread([&] {
      prepareProgramThread();
      SdlBackend backend(shared, watcher);
      outcome = runProgram(backend, program, endScreen, session);
      // `done` is set before the wake, so the loop finds it when it wakes. Clearing `wakePending`
      // keeps an earlier unserved wake from standing in for this one.
      shared.done = true;
      shared.wakePending = false;
      wakeWindowThread(shared);
    });
    window.run();
    // After the join `outcome` can be read without a lock, and the backend no longer uses the
    // window that the end of this block destroys.
    programThread.join();
  }
  watcher.onAudioClosed(audio.callbacks(), audio.lateCallbacks());
  audio.close();
  SDL_Quit();
  reportOutcome(outcome);
  if (result != nullptr) *result = outcome;
  return outcome.exitCode;
}

}  // namespace nib
