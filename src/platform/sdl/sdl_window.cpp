// SDL2 window, presentation and key input; the program thread talks to it only through Shared.
#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <sys/prctl.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/frame_render.h"
#include "platform/machine.h"
#include "platform/runner.h"
#include "platform/sdl/sdl_keys.h"

namespace nib {

namespace {

std::uint64_t monotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::uint64_t(ts.tv_sec) * 1000000 + std::uint64_t(ts.tv_nsec) / 1000;
}

// Everything the two threads share. The mutex guards the key bytes and the published frame.
struct Shared {
  std::uint64_t base = 0;  // CLOCK_MONOTONIC at start, microseconds: time 0 of the machine
  std::mutex mutex;
  std::condition_variable input;
  std::vector<std::uint8_t> keyBytes;
  ShownFrame frame;
  std::uint64_t frameSequence = 0;
  std::atomic<bool> quit{false};
  std::atomic<bool> done{false};
  std::atomic<bool> wakePending{false};  // a wake event is already on its way to the window
  Uint32 wakeEvent = 0;
  bool numLock = false;
  bool capsLock = false;
};

void wakeWindow(Shared& shared) {
  if (shared.wakePending.exchange(true)) return;
  SDL_Event ev{};
  ev.type = shared.wakeEvent;
  SDL_PushEvent(&ev);
}

// The program thread's side of the devices.
class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(Shared& shared) : shared_(shared) {}

  std::uint64_t now() override { return monotonicMicros() - shared_.base; }

  void sleepUntil(std::uint64_t time) override {
    const std::uint64_t at = shared_.base + time;
    timespec ts{static_cast<time_t>(at / 1000000), static_cast<long>(at % 1000000 * 1000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
  }

  bool waitForInput() override {
    std::unique_lock lock(shared_.mutex);
    shared_.input.wait(lock, [this] { return !shared_.keyBytes.empty() || shared_.quit; });
    return true;
  }

  void takeScanBytes(std::vector<std::uint8_t>& out) override {
    std::lock_guard lock(shared_.mutex);
    out.insert(out.end(), shared_.keyBytes.begin(), shared_.keyBytes.end());
    shared_.keyBytes.clear();
  }

  void present(const Display& display) override {
    {
      std::lock_guard lock(shared_.mutex);
      captureShown(display, shared_.frame);
      ++shared_.frameSequence;
    }
    wakeWindow(shared_);
  }

  bool quitRequested() override { return shared_.quit; }

  void prepare(Machine& machine) override {
    machine.bios.setLocks(shared_.numLock, shared_.capsLock, false);
  }

 private:
  Shared& shared_;
};

// Draws the shown frame as a 4:3 picture: nearest-neighbour to the next whole multiple of its
// size, then linear to the window, so pixels stay sharp at any window size.
class Presenter {
 public:
  Presenter(SDL_Renderer* renderer, WindowStats* stats) : renderer_(renderer), stats_(stats) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
      canTarget_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
      maxTexture_ = info.max_texture_width > 0 ? info.max_texture_width : 4096;
    }
  }
  ~Presenter() {
    if (source_) SDL_DestroyTexture(source_);
    if (scaled_) SDL_DestroyTexture(scaled_);
  }

  void draw(const ShownFrame& frame, std::uint64_t retraces) {
    timespec c0, c1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    const int w = shownWidth(frame.mode), h = shownHeight(frame.mode);
    renderShown(frame, retraces, pixels_);
    ensureTexture(source_, sourceW_, sourceH_, w, h, SDL_TEXTUREACCESS_STREAMING,
                  SDL_ScaleModeNearest);
    SDL_UpdateTexture(source_, nullptr, pixels_.data(), w * 4);

    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_Rect dest{0, 0, outW, outH};
    if (outW * 3 > outH * 4) {
      dest.w = outH * 4 / 3;
    } else {
      dest.h = outW * 3 / 4;
    }
    dest.x = (outW - dest.w) / 2;
    dest.y = (outH - dest.h) / 2;

    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const int sx = (dest.w + w - 1) / w, sy = (dest.h + h - 1) / h;
    const bool exact = dest.w == w * sx && dest.h == h * sy;
    if (canTarget_ && !exact && w * sx <= maxTexture_ && h * sy <= maxTexture_) {
      ensureTexture(scaled_, scaledW_, scaledH_, w * sx, h * sy, SDL_TEXTUREACCESS_TARGET,
                    SDL_ScaleModeLinear);
      SDL_SetRenderTarget(renderer_, scaled_);
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
    } else {
      SDL_RenderCopy(renderer_, source_, nullptr, &dest);
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    SDL_RenderPresent(renderer_);
    if (stats_) {
      stats_->drawCpuMicros.push_back((c1.tv_sec - c0.tv_sec) * 1e6 +
                                      (c1.tv_nsec - c0.tv_nsec) / 1e3);
      stats_->presentTimes.push_back(monotonicMicros());
    }
  }

 private:
  void ensureTexture(SDL_Texture*& texture, int& tw, int& th, int w, int h, int access,
                     SDL_ScaleMode scale) {
    if (texture && tw == w && th == h) return;
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, w, h);
    SDL_SetTextureScaleMode(texture, scale);
    tw = w;
    th = h;
  }

  SDL_Renderer* renderer_;
  WindowStats* stats_;
  bool canTarget_ = false;
  int maxTexture_ = 4096;
  SDL_Texture* source_ = nullptr;
  int sourceW_ = 0, sourceH_ = 0;
  SDL_Texture* scaled_ = nullptr;
  int scaledW_ = 0, scaledH_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// A 4:3 window that is a whole multiple of 320 x 240 and fits the desktop comfortably.
void initialWindowSize(int& w, int& h) {
  SDL_Rect usable{0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &usable);
  int k = std::min(usable.w * 85 / 100 / 320, usable.h * 85 / 100 / 240);
  k = std::clamp(k, 2, 4);
  w = 320 * k;
  h = 240 * k;
}

class Window {
 public:
  Window(Shared& shared, WindowStats* stats) : shared_(shared), stats_(stats) {}

  bool open(const std::string& title) {
    int w, h;
    initialWindowSize(w, h);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(
        window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    presenter_ = std::make_unique<Presenter>(renderer_, stats_);
    return true;
  }

  ~Window() {
    presenter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  // Handles events and draws until the program thread has ended.
  void run() {
    std::uint64_t seenSequence = 0;
    std::uint64_t drawnBlinkPhase = ~0ull;
    bool haveFrame = false, blinking = false, dirty = false;
    while (!shared_.done) {
      int timeout = 250;
      if (blinking) {
        const std::uint64_t t = monotonicMicros() - shared_.base;
        const std::uint64_t next = retraceStart(retraceIndex(t) / 8 * 8 + 8);
        timeout = static_cast<int>((next - t) / 1000 + 1);
      }
      SDL_Event ev;
      if (SDL_WaitEventTimeout(&ev, timeout)) {
        do {
          dirty |= handle(ev);
        } while (SDL_PollEvent(&ev));
      }
      shared_.wakePending = false;
      {
        std::lock_guard lock(shared_.mutex);
        if (shared_.frameSequence != seenSequence) {
          seenSequence = shared_.frameSequence;
          shown_ = shared_.frame;
          haveFrame = dirty = true;
        }
      }
      if (!haveFrame) continue;
      blinking = hasBlink(shown_);
      const std::uint64_t retraces = retraceIndex(monotonicMicros() - shared_.base);
      if (blinking && retraces / 8 != drawnBlinkPhase) dirty = true;
      if (dirty) {
        presenter_->draw(shown_, retraces);
        drawnBlinkPhase = retraces / 8;
        dirty = false;
      }
    }
  }

 private:
  // Returns true when the picture must be drawn again.
  bool handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        requestQuit();
        return false;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) requestQuit();
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        key(ev.key);
        return false;
      default:
        return false;
    }
  }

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
    if (k.type == SDL_KEYDOWN && isEnter && (k.keysym.mod & KMOD_ALT)) {
      if (!k.repeat) {
        const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
      swallowedEnter_ = code;
      return;
    }
    if (k.type == SDL_KEYUP && code == swallowedEnter_) {
      swallowedEnter_ = SDL_SCANCODE_UNKNOWN;
      return;
    }
    std::vector<std::uint8_t> bytes;
    appendScanBytes(code, k.type == SDL_KEYDOWN, k.repeat != 0, k.keysym.mod, bytes);
    if (bytes.empty()) return;
    {
      std::lock_guard lock(shared_.mutex);
      shared_.keyBytes.insert(shared_.keyBytes.end(), bytes.begin(), bytes.end());
    }
    shared_.input.notify_all();
  }

  Shared& shared_;
  WindowStats* stats_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  ShownFrame shown_;
  SDL_Scancode swallowedEnter_ = SDL_SCANCODE_UNKNOWN;
};

}  // namespace

int runInWindow(const std::string& title, const std::function<int()>& program,
                WindowStats* stats) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
    return 1;
  }
  Shared shared;
  shared.base = monotonicMicros();
  shared.wakeEvent = SDL_RegisterEvents(1);
  const SDL_Keymod mods = SDL_GetModState();
  shared.numLock = (mods & KMOD_NUM) != 0;
  shared.capsLock = (mods & KMOD_CAPS) != 0;

  ProgramOutcome outcome;
  {
    Window window(shared, stats);
    if (!window.open(title)) {
      std::fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
      SDL_Quit();
      return 1;
    }
    std::thread programThread([&] {
      // The 1 ms waits of the game loop must not be stretched by the kernel's timer slack.
      prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
      SdlBackend backend(shared);
      outcome = runProgram(backend, program);
      shared.done = true;
      shared.wakePending = false;
      wakeWindow(shared);
    });
    window.run();
    programThread.join();
  }
  SDL_Quit();
  reportOutcome(outcome);
  return outcome.exitCode;
}

}  // namespace nib
