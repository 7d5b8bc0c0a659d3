// SPDX-License-Identifier: GPL-2.0-or-later
// OpenGL presentation: the frame as a texture, nearest-neighbour into a whole-multiple
// framebuffer, then linear into the letterboxed 4:3 picture.
#include "host/sdl/gl_render_thread.h"

#include <SDL_opengl.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/picture_layout.h"
#include "host/sdl/frame_schedule.h"
#include "host/sdl/presenter.h"
#include "host/sdl/sdl_backend.h"

namespace nib {

namespace {

// The few OpenGL entry points the presenter uses, looked up at run time.
struct GlFunctions {
  void(APIENTRY* GenTextures)(GLsizei, GLuint*);
  void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
  void(APIENTRY* BindTexture)(GLenum, GLuint);
  void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
  void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                             const void*);
  void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                                const void*);
  void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
  void(APIENTRY* Clear)(GLbitfield);
  void(APIENTRY* Enable)(GLenum);
  void(APIENTRY* Begin)(GLenum);
  void(APIENTRY* End)();
  void(APIENTRY* TexCoord2f)(GLfloat, GLfloat);
  void(APIENTRY* Vertex2f)(GLfloat, GLfloat);
  void(APIENTRY* GetIntegerv)(GLenum, GLint*);
  const GLubyte*(APIENTRY* GetString)(GLenum);
  void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*);
  void(APIENTRY* DeleteFramebuffers)(GLsizei, const GLuint*);
  void(APIENTRY* BindFramebuffer)(GLenum, GLuint);
  void(APIENTRY* FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
  GLenum(APIENTRY* CheckFramebufferStatus)(GLenum);

  // Fills the pointers by name and needs a context current on the calling thread. The result
  // covers the basic drawing calls alone; the framebuffer calls are optional and reported through
  // hasFramebuffers.
  bool load() {
    bool ok = true;
    auto get = [&ok](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
      ok = ok && fn != nullptr;
    };
    get(GenTextures, "glGenTextures");
    get(DeleteTextures, "glDeleteTextures");
    get(BindTexture, "glBindTexture");
    get(TexParameteri, "glTexParameteri");
    get(TexImage2D, "glTexImage2D");
    get(TexSubImage2D, "glTexSubImage2D");
    get(Viewport, "glViewport");
    get(ClearColor, "glClearColor");
    get(Clear, "glClear");
    get(Enable, "glEnable");
    get(Begin, "glBegin");
    get(End, "glEnd");
    get(TexCoord2f, "glTexCoord2f");
    get(Vertex2f, "glVertex2f");
    get(GetIntegerv, "glGetIntegerv");
    get(GetString, "glGetString");
    // Saved before the framebuffer lookups, because `ok` stays false after the first miss and a
    // missing framebuffer call must not make the whole load fail.
    const bool core = ok;
    get(GenFramebuffers, "glGenFramebuffers");
    get(DeleteFramebuffers, "glDeleteFramebuffers");
    get(BindFramebuffer, "glBindFramebuffer");
    get(FramebufferTexture2D, "glFramebufferTexture2D");
    get(CheckFramebufferStatus, "glCheckFramebufferStatus");
    hasFramebuffers = ok;
    return core;
  }
  bool hasFramebuffers = false;
};

// Owns the GL textures and framebuffer, so it must be built, used and destroyed on the thread
// where its context is current, and before that context is deleted.
class GlPresenter final : public Presenter {
 public:
  GlPresenter(GlFunctions& gl, SDL_Window* window) : gl_(gl), window_(window) {
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture_);
    gl_.Enable(GL_TEXTURE_2D);
  }
  ~GlPresenter() override {
    if (framebuffer_) gl_.DeleteFramebuffers(1, &framebuffer_);
    if (scaled_) gl_.DeleteTextures(1, &scaled_);
    if (source_) gl_.DeleteTextures(1, &source_);
  }

  // Draws the whole window each time: a swapped buffer's old contents are undefined.
  bool draw(const ShownFrame& frame, std::uint64_t retraces, bool, int outW, int outH) override {
    const int w = shownWidth(frame.mode), h = shownHeight(frame.mode);
    renderShown(frame, retraces, pixels_);
    // Storage is remade only when the mode's size changes; otherwise the upload below overwrites
    // the existing texture in place.
    if (!source_ || sourceW_ != w || sourceH_ != h) {
      makeTexture(source_, w, h, GL_NEAREST);
      sourceW_ = w;
      sourceH_ = h;
    }
    gl_.BindTexture(GL_TEXTURE_2D, source_);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());

    const PictureLayout p = layoutPicture(outW, outH, w, h);
    const int sw = w * p.scaleX, sh = h * p.scaleY;
    // For a 320x200 source in a 1024x768 output, both scales come to 4, so the sharp step fills
    // 1280x800 and the linear step shrinks that to 1024x768. ensureScaled stands last so that
    // nothing is allocated when an earlier test already rules the step out.
    const bool sharpStep = !p.exact && gl_.hasFramebuffers && sw <= maxTexture_ &&
                           sh <= maxTexture_ && ensureScaled(sw, sh);
    if (sharpStep) {
      gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      gl_.Viewport(0, 0, sw, sh);
      gl_.BindTexture(GL_TEXTURE_2D, source_);
      quad(false);
      gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    gl_.Viewport(0, 0, outW, outH);
    gl_.ClearColor(0, 0, 0, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    // GL counts the viewport's y from the bottom, the layout from the top. With a 1000x1001 output
    // the picture is 750 high at y 125, which gives 1001 - 125 - 750 = 126.
    gl_.Viewport(p.x, outH - p.y - p.h, p.w, p.h);
    // Without the sharp step the source goes straight to the window, nearest-neighbour at whatever
    // scale results.
    gl_.BindTexture(GL_TEXTURE_2D, sharpStep ? scaled_ : source_);
    quad(sharpStep);
    SDL_GL_SwapWindow(window_);
    return true;
  }

 private:
  void makeTexture(GLuint& texture, int w, int h, GLint filter) {
    if (!texture) gl_.GenTextures(1, &texture);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null pointer reserves storage with undefined contents, so the texture has to be filled
    // before it is sampled.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }

  bool ensureScaled(int w, int h) {
    if (scaled_ && scaledW_ == w && scaledH_ == h) return true;
    makeTexture(scaled_, w, h, GL_LINEAR);
    if (!framebuffer_) gl_.GenFramebuffers(1, &framebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaled_, 0);
    const bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Unbound whether or not it is complete, since the caller's fallback draws to the window's own
    // framebuffer.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Zero sizes never match a real request, so a failed attempt is tried again at the next draw
    // instead of passing for a ready target.
    scaledW_ = complete ? w : 0;
    scaledH_ = complete ? h : 0;
    return complete;
  }

  // The whole viewport. A texture filled from memory has its top row first; one drawn into a
  // framebuffer has it last.
  void quad(bool bottomUp) {
    const float top = bottomUp ? 1.0f : 0.0f, bottom = 1.0f - top;
    gl_.Begin(GL_QUADS);
    gl_.TexCoord2f(0, top);
    gl_.Vertex2f(-1, 1);
    gl_.TexCoord2f(1, top);
    gl_.Vertex2f(1, 1);
    gl_.TexCoord2f(1, bottom);
    gl_.Vertex2f(1, -1);
    gl_.TexCoord2f(0, bottom);
    gl_.Vertex2f(-1, -1);
    gl_.End();
  }

  GlFunctions& gl_;
  SDL_Window* window_;
  GLint maxTexture_ = 2048;
  GLuint source_ = 0, scaled_ = 0, framebuffer_ = 0;
  int sourceW_ = 0, sourceH_ = 0, scaledW_ = 0, scaledH_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Mesa's software rasterisers: OpenGL then costs more CPU than drawing the picture directly.
bool isSoftwareRenderer(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast"}) {
    if (name.find(soft) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// `ok` and `ready` live on this stack frame and the thread writes them by reference, so start()
// must not return before `ready` is set, and run() must not touch either afterwards.
bool GlRenderThread::start() {
  bool ok = false, ready = false;
  thread_ = std::thread([this, &ok, &ready] { run(ok, ready); });
  {
    std::unique_lock lock(shared_.mutex);
    shared_.picture.wait(lock, [&ready] { return ready; });
  }
  // The refused thread is already on its way out; joining it leaves thread_ unjoinable, so the
  // destructor's stop() returns at once.
  if (!ok) thread_.join();
  return ok;
}

// May be called repeatedly, and also reaps a thread that ended by handing over. The caller must
// not hold shared_.mutex, which the thread needs to finish.
void GlRenderThread::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(shared_.mutex);
    // Set under the mutex so that the change cannot fall between the loop's test of the flag and
    // its wait, where the notification would be lost.
    stopping_ = true;
  }
  shared_.picture.notify_all();
  thread_.join();
}

void GlRenderThread::run(bool& ok, bool& ready) {
  GlFunctions gl{};
  // Created on this thread because SDL makes the new context current on the thread that creates
  // it.
  SDL_GLContext context = SDL_GL_CreateContext(window_);
  bool usable = context != nullptr && gl.load();
  if (usable) {
    const GLubyte* name = gl.GetString(GL_RENDERER);
    // Written before `ready` is published under the mutex, so it can be read without a lock once
    // start() has returned.
    renderer_ = name ? reinterpret_cast<const char*>(name) : "";
    if (!acceptSoftware_ && isSoftwareRenderer(renderer_)) usable = false;
  }
  if (usable) SDL_GL_SetSwapInterval(1);
  {
    std::lock_guard lock(shared_.mutex);
    ok = usable;
    ready = true;
  }
  shared_.picture.notify_all();
  if (!usable) {
    if (context) SDL_GL_DeleteContext(context);
    return;
  }
  {
    // This scope destroys the presenter, and with it the GL objects, while the context still
    // exists; it also releases the lock before the window thread is woken.
    GlPresenter presenter(gl, window_);
    FrameSchedule schedule;
    constexpr int Settle = 10, Sample = 70;
    int measured = 0;
    double measuredCost = 0;
    std::unique_lock lock(shared_.mutex);
    while (!stopping_) {
      // Each wake, even a spurious one, comes back here and decides afresh from the shared state,
      // so the waits below need no predicate.
      const FrameSchedule::Turn turn = schedule.next(shared_, shared_.retraces());
      if (!turn.draw) {
        if (const std::uint64_t blink = schedule.nextBlinkAt(turn.retraces); blink != 0) {
          const std::uint64_t at = shared_.base + blink, now = monotonicMicros();
          // The comparison keeps the unsigned subtraction from wrapping when the blink is already
          // due; the wait is then zero.
          shared_.picture.wait_for(lock, std::chrono::microseconds(at > now ? at - now : 0));
        } else {
          shared_.picture.wait(lock);
        }
        continue;
      }
      // Drawing may block in the buffer swap, so the mutex is free meanwhile. The schedule holds
      // its own copy of the frame, which new shared frames cannot disturb.
      lock.unlock();
      const double c0 = threadCpuMicros();
      presenter.draw(schedule.frame(), turn.retraces, turn.windowChanged, turn.outW, turn.outH);
      const double cost = threadCpuMicros() - c0;
      observer_.onPresent(schedule.frameSequence(), cost, monotonicMicros());
      schedule.drawn(turn.retraces);
      lock.lock();
      // Seventy presents (a second of play), past the first few that set things up, tell
      // whether drawing on the CPU would be cheaper.
      if (cpuCostMicros_ > 0 && ++measured > Settle) {
        // The first 10 presents are skipped and the 11th to the 80th summed. A sum of 42000 over
        // 70 gives 600, which hands over if the CPU's cost is 500 but not if it is 700.
        measuredCost += cost;
        if (measured == Settle + Sample) {
          if (measuredCost / Sample > cpuCostMicros_) {
            handedOver_ = true;
            break;
          }
          // Zero ends the measuring for good: OpenGL has proved no dearer and keeps the window.
          cpuCostMicros_ = 0;
        }
      }
    }
  }
  SDL_GL_DeleteContext(context);
  // Comes after the context is gone, so the window thread takes over a window this thread no
  // longer uses. The flag is read without the lock because only this thread writes it.
  if (handedOver_) wakeWindowThread(shared_);
}

}  // namespace nib
