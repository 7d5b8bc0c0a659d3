// SPDX-License-Identifier: GPL-2.0-or-later
// The window thread: SDL events, key bytes for the program, window size and full screen. Frames
// are drawn here into the window's surface, by the OpenGL render thread on a graphics card, or
// here with an SDL renderer when the window has no surface.
#include "platform/sdl/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/runner.h"
#include "platform/sdl/cpu_presenter.h"
#include "platform/sdl/gl_render_thread.h"
#include "platform/sdl/renderer_presenter.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_gamepad.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/window_shared.h"
#include "platform/sharp_scale.h"

namespace nib {

namespace {

// A 4:3 window that is a whole multiple of 320 x 240 and fits the desktop comfortably.
void initialWindowSize(int& w, int& h) {
  SDL_Rect usable{0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &usable);
  int k = std::min(usable.w * 85 / 100 / 320, usable.h * 85 / 100 / 240);
  k = std::clamp(k, 2, 4);
  w = 320 * k;
  h = 240 * k;
}

// The way frames reach the window. NIBBLOT_PRESENTER=cpu, gl or renderer forces one, for tests
// and measurements; otherwise OpenGL is used on a graphics card and the CPU draws elsewhere.
enum class Presenter { Automatic, Cpu, Gl, Renderer, Unknown };

Presenter forcedPresenter() {
  const char* v = std::getenv("NIBBLOT_PRESENTER");
  if (!v || !*v) return Presenter::Automatic;
  const std::string name = v;
  if (name == "cpu") return Presenter::Cpu;
  if (name == "gl") return Presenter::Gl;
  if (name == "renderer") return Presenter::Renderer;
  return Presenter::Unknown;
}

// Without a kernel graphics device, OpenGL can only be Mesa's software rasteriser: not worth
// loading (its LLVM alone is some 70 MiB) to find that out.
bool mayHaveGpu() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (e.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// What a whole frame costs the CPU presenter at this size, for the OpenGL path to beat.
double cpuCostMicros(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  ShownFrame frame;
  frame.mode = VideoMode::Graphics;
  frame.memory.assign(FrameSize, 0);
  for (std::size_t i = 0; i < frame.memory.size(); ++i)
    frame.memory[i] = static_cast<std::uint8_t>(i * 7 / 3);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  SharpScaler scaler;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    timespec c0, c1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    scaler.draw(frame, 0, out.data(), w, w, h, true);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    best = std::min(best, static_cast<double>(c1.tv_sec - c0.tv_sec) * 1e6 +
                              static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e3);
  }
  return best;
}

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

void ignoreWaylandMessage(const char*, va_list) {}

// SDL tries Wayland before the other drivers, and where no Wayland socket can be found (no
// WAYLAND_DISPLAY path and no XDG_RUNTIME_DIR, as over ssh or on a machine without a desktop)
// libwayland prints its own complaint before SDL goes on to the next driver or to the error the
// program reports. Only then is its logging turned off; where Wayland may work it is left alone.
// The library is looked up at run time, as SDL does, so that the programs do not need it.
void quietUnreachableWayland() {
  const auto absolute = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/';
  };
  if (absolute("XDG_RUNTIME_DIR") || absolute("WAYLAND_DISPLAY")) return;
  static void* const wayland = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (wayland == nullptr) return;
  using SetHandler = void (*)(void (*)(const char*, va_list));
  // Kept loaded: the handler must outlive every use SDL makes of the library.
  if (auto* set = reinterpret_cast<SetHandler>(dlsym(wayland, "wl_log_set_handler_client")))
    set(&ignoreWaylandMessage);
}

class Window {
 public:
  Window(WindowShared& shared, WindowStats* stats) : shared_(shared), stats_(stats) {}

  ~Window() {
    renderThread_.reset();
    cpu_.reset();
    fallback_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  bool open(const std::string& title) {
    const Presenter forced = forcedPresenter();
    if (forced == Presenter::Unknown) {
      SDL_SetError("NIBBLOT_PRESENTER names no way to present (cpu, gl or renderer)");
      return false;
    }
    // The window surface is then the X server's shared memory, not a renderer's texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int w, h;
    initialWindowSize(w, h);
    const auto create = [&](Uint32 extraFlags) {
      return SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags);
    };
    const bool tryGl = forced == Presenter::Gl || (forced == Presenter::Automatic && mayHaveGpu());
    if (tryGl) window_ = create(SDL_WINDOW_OPENGL);
    if (window_) {
      noteWindowSize();
      renderThread_ = std::make_unique<GlRenderThread>(
          window_, shared_, stats_, forced == Presenter::Gl,
          forced == Presenter::Automatic ? cpuCostMicros(shared_.outputW, shared_.outputH) : 0.0);
      if (renderThread_->start()) {
        if (stats_) {
          stats_->presenter = "gl";
          stats_->renderer = renderThread_->renderer();
        }
        return true;
      }
      renderThread_.reset();
      if (forced == Presenter::Gl) return false;
    } else {
      if (forced == Presenter::Gl) return false;
      window_ = create(0);
      if (!window_) return false;
      noteWindowSize();
    }
    if (forced != Presenter::Renderer && startCpu()) return true;
    if (forced == Presenter::Cpu) return false;
    renderer_ = SDL_CreateRenderer(
        window_, -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    fallback_ = std::make_unique<RendererPresenter>(renderer_, stats_);
    if (stats_) stats_->presenter = "renderer";
    shared_.wakeByEvent = true;
    return true;
  }

  // Handles events until the program thread has ended.
  void run() {
    while (!shared_.done) {
      SDL_Event ev;
      if (SDL_WaitEventTimeout(&ev, drawsHere() ? fallbackTimeout() : 250)) {
        do {
          handle(ev);
        } while (SDL_PollEvent(&ev));
      }
      if (renderThread_ && renderThread_->handedOver()) {
        renderThread_.reset();
        if (!startCpu()) {
          std::fputs("Cannot present frames any more: the window has no surface\n", stderr);
          requestQuit();
        }
        seenFrame_ = 0;  // the first frame after the change is drawn in full
      }
      if (drawsHere()) drawHere();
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
        if (windowEventNeedsDrawing(ev.window.event)) noteWindowSize();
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

  // Tells the presenter that the window must be drawn again, at its present size.
  void noteWindowSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (stats_ && stats_->windowW == 0) {
      stats_->windowW = w;
      stats_->windowH = h;
    }
    {
      std::lock_guard lock(shared_.mutex);
      shared_.outputW = w;
      shared_.outputH = h;
      ++shared_.windowSequence;
    }
    shared_.picture.notify_all();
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
      if (!k.repeat) toggleFullScreen();
      swallowedEnter_ = code;
      return;
    }
    if (k.type == SDL_KEYUP && code == swallowedEnter_) {
      swallowedEnter_ = SDL_SCANCODE_UNKNOWN;
      return;
    }
    std::vector<std::uint8_t> bytes;
    appendScanBytes(code, k.type == SDL_KEYDOWN, k.repeat != 0, k.keysym.mod, bytes);
    deliver(bytes);
  }

  void deliver(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    {
      std::lock_guard lock(shared_.mutex);
      shared_.keyBytes.insert(shared_.keyBytes.end(), bytes.begin(), bytes.end());
      if (shared_.stats)
        shared_.keyByteTimes.insert(shared_.keyByteTimes.end(), bytes.size(), monotonicMicros());
    }
    shared_.input.notify_all();
  }

  // Full screen is the window manager's to give. An X server without one ignores the request,
  // while SDL goes on as if granted: a cropped, over-scaled picture and no way back. There the
  // window is laid over the whole screen by hand, and put back where it was.
  void toggleFullScreen() {
    if (windowManagerRunning()) {
      const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    if (coveringScreen_) {
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      coveringScreen_ = false;
    } else {
      SDL_Rect screen;
      if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &screen) != 0)
        return;
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
      SDL_RaiseWindow(window_);
      coveringScreen_ = true;
    }
    noteWindowSize();
  }

  // True unless the window is on an X server without a window manager.
  bool windowManagerRunning() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    ::Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &left, &data) == Success &&
        type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
  }

  // Without a render thread: wake for the next blink change, if anything blinks.
  int fallbackTimeout() const {
    const std::uint64_t period = haveFrame_ ? blinkPeriod(shown_) : 0;
    if (period == 0) return 250;
    const std::uint64_t t = monotonicMicros() - shared_.base;
    const std::uint64_t next = retraceStart((retraceIndex(t) / period + 1) * period);
    return static_cast<int>((next - t) / 1000 + 1);
  }

  void drawHere() {
    shared_.wakePending = false;
    bool dirty = false, windowChanged = false;
    {
      std::lock_guard lock(shared_.mutex);
      if (shared_.frameSequence != seenFrame_) {
        seenFrame_ = shared_.frameSequence;
        shown_ = shared_.frame;
        haveFrame_ = dirty = true;
      }
      if (shared_.windowSequence != seenWindow_) {
        seenWindow_ = shared_.windowSequence;
        dirty = windowChanged = true;
      }
    }
    if (!haveFrame_) return;
    const std::uint64_t retraces = shared_.retraces();
    const std::uint64_t period = blinkPeriod(shown_);
    if (period != 0 && retraces / period != drawnPhase_) dirty = true;
    if (!dirty) return;
    bool presented = true;
    if (cpu_) {
      presented = cpu_->draw(shown_, retraces, windowChanged);
    } else {
      fallback_->draw(shown_, retraces);
    }
    if (stats_ && presented) stats_->presentedFrames.push_back(seenFrame_);
    drawnPhase_ = period != 0 ? retraces / period : 0;
  }

  bool drawsHere() const { return cpu_ || fallback_; }

  bool startCpu() {
    cpu_ = std::make_unique<CpuPresenter>(window_, stats_);
    if (!cpu_->usable()) {
      cpu_.reset();
      return false;
    }
    if (stats_) {
      stats_->presenter = "cpu";
      stats_->renderer.clear();
    }
    shared_.wakeByEvent = true;
    return true;
  }

  WindowShared& shared_;
  WindowStats* stats_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<GlRenderThread> renderThread_;
  std::unique_ptr<RendererPresenter> fallback_;
  std::unique_ptr<CpuPresenter> cpu_;
  ShownFrame shown_;
  bool haveFrame_ = false;
  std::uint64_t seenFrame_ = 0, seenWindow_ = ~0ull, drawnPhase_ = ~0ull;
  SDL_Scancode swallowedEnter_ = SDL_SCANCODE_UNKNOWN;
  Gamepads gamepads_;
  bool coveringScreen_ = false;  // full screen by hand, without a window manager
  SDL_Rect windowed_{};          // where the window was before
};

}  // namespace

int runInWindow(const std::string& title, const std::function<int()>& program, WindowStats* stats,
                EndScreen endScreen) {
  // The render thread and the window thread both talk to the X server: Xlib must be made
  // thread-safe before anything opens a display.
  XInitThreads();
  // Without a graphics card, Mesa's software OpenGL would spread each frame over a pool of
  // threads on every core, which costs more than it saves for so small a picture and delays the
  // program thread's 1 ms ticks. Drawing on the render thread alone is plenty (a user's own
  // setting wins).
  setenv("LP_NUM_THREADS", "0", 0);
  quietUnreachableWayland();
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
  shared.stats = stats;
  shared.wakeEvent = SDL_RegisterEvents(1);
  bool scrollLock = false;
  lockStateFromSdl(static_cast<std::uint16_t>(SDL_GetModState()), shared.numLock, shared.capsLock,
                   scrollLock);

  AudioMixer mixer;
  SdlAudio audio;
  if (audio.open(mixer)) shared.audio = &mixer;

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
      outcome = runProgram(backend, program, endScreen);
      shared.done = true;
      shared.wakePending = false;
      wakeWindowThread(shared);
    });
    window.run();
    programThread.join();
  }
  if (stats) {
    stats->audioCallbacks = audio.callbacks();
    stats->lateAudioCallbacks = audio.lateCallbacks();
  }
  audio.close();
  SDL_Quit();
  reportOutcome(outcome);
  return outcome.exitCode;
}

}  // namespace nib
