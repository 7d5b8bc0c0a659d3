// OpenGL presentation: the frame as a texture, drawn "sharp bilinear" into the letterboxed 4:3
// picture: as if scaled nearest-neighbour to a whole multiple, then linearly to the window. A
// fragment shader does both in one pass; without shaders, a framebuffer holds the multiple.
#include "platform/sdl/gl_render_thread.h"

#include <SDL_opengl.h>

#include <vector>

#include "platform/picture_layout.h"

namespace nib {

namespace {

// The few OpenGL entry points the presenter uses, looked up at run time.
struct GlFunctions {
  // APIENTRY is the calling convention of the driver's functions, which on Windows can differ from
  // the compiler's default, so each pointer type has to carry it.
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
  // The pointers from here on may be null even after load succeeds: these five need
  // hasFramebuffers, and those from CreateShader on need hasShaders.
  void(APIENTRY* GenFramebuffers)(GLsizei, GLuint*);
  void(APIENTRY* DeleteFramebuffers)(GLsizei, const GLuint*);
  void(APIENTRY* BindFramebuffer)(GLenum, GLuint);
  void(APIENTRY* FramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
  GLenum(APIENTRY* CheckFramebufferStatus)(GLenum);
  GLuint(APIENTRY* CreateShader)(GLenum);
  void(APIENTRY* ShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
  void(APIENTRY* CompileShader)(GLuint);
  void(APIENTRY* GetShaderiv)(GLuint, GLenum, GLint*);
  void(APIENTRY* DeleteShader)(GLuint);
  GLuint(APIENTRY* CreateProgram)();
  void(APIENTRY* AttachShader)(GLuint, GLuint);
  void(APIENTRY* LinkProgram)(GLuint);
  void(APIENTRY* GetProgramiv)(GLuint, GLenum, GLint*);
  void(APIENTRY* DeleteProgram)(GLuint);
  void(APIENTRY* UseProgram)(GLuint);
  GLint(APIENTRY* GetUniformLocation)(GLuint, const GLchar*);
  void(APIENTRY* Uniform1i)(GLint, GLint);
  void(APIENTRY* Uniform2f)(GLint, GLfloat, GLfloat);

  // Looks the functions up in three groups, with ok gathering the misses of a group. The result
  // tells whether the core group is complete; a gap in either other group is kept in a flag and
  // merely closes off one way of drawing. Call it with a context current.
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
    const bool core = ok;
    get(GenFramebuffers, "glGenFramebuffers");
    get(DeleteFramebuffers, "glDeleteFramebuffers");
    get(BindFramebuffer, "glBindFramebuffer");
    get(FramebufferTexture2D, "glFramebufferTexture2D");
    get(CheckFramebufferStatus, "glCheckFramebufferStatus");
    // ok still carries the core result here, so this flag stands for both groups.
    hasFramebuffers = ok;
    // Starts afresh, so a driver without framebuffer functions can still be found to have shaders.
    ok = true;
    get(CreateShader, "glCreateShader");
    get(ShaderSource, "glShaderSource");
    get(CompileShader, "glCompileShader");
    get(GetShaderiv, "glGetShaderiv");
    get(DeleteShader, "glDeleteShader");
    get(CreateProgram, "glCreateProgram");
    get(AttachShader, "glAttachShader");
    get(LinkProgram, "glLinkProgram");
    get(GetProgramiv, "glGetProgramiv");
    get(DeleteProgram, "glDeleteProgram");
    get(UseProgram, "glUseProgram");
    get(GetUniformLocation, "glGetUniformLocation");
    get(Uniform1i, "glUniform1i");
    get(Uniform2f, "glUniform2f");
    hasShaders = ok;
    return core;
  }
  bool hasFramebuffers = false;
  bool hasShaders = false;
};

// Bilinear sampling of the nearest-neighbour multiple, worked out on the source itself: inside a
// source texel the colour is the texel's own, and only where a pixel of the multiple meets the
// next texel do the two blend, with the weight that pixel of the multiple would give. The picture
// is the same to the bit as the two-pass way's, in one pass over the window instead of one over
// the (larger) multiple and another over the window, which matters most to software OpenGL.
constexpr const char* SharpVertexShader = R"(#version 110
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = gl_Vertex;
}
)";
// t counts pixels of the multiple, measured between their centres. With a multiple of 3, position
// 10.5 gives t = 10, next = 11 and texel 3; 11 is not 3 * 3, so the sample is at 3.5, the centre
// of texel 3. Position 9.2 gives t = 8.7, next = 9, where texel 3 begins, so the sample is at 3 +
// 0.7 - 0.5 = 3.2, and linear filtering mixes 30% of texel 2 with 70% of texel 3. The source must
// therefore be filtered with GL_LINEAR.
constexpr const char* SharpFragmentShader = R"(#version 110
uniform sampler2D source;
uniform vec2 sourceSize;
uniform vec2 multiple;
void main() {
  vec2 t = gl_TexCoord[0].xy * sourceSize * multiple - 0.5;
  vec2 first = floor(t);
  vec2 weight = t - first;
  vec2 next = first + 1.0;
  vec2 texel = floor(next / multiple);
  vec2 crossing = step(abs(next - texel * multiple), vec2(0.25));
  vec2 at = texel + mix(vec2(0.5), weight - 0.5, crossing);
  gl_FragColor = texture2D(source, at / sourceSize);
}
)";

// Makes OpenGL calls from its constructor through to its destructor, so the context must be
// current on the calling thread for its whole life.
class GlPresenter {
 public:
  explicit GlPresenter(GlFunctions& gl) : gl_(gl) {
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture_);
    gl_.Enable(GL_TEXTURE_2D);
    if (gl_.hasShaders) sharp_ = buildSharpProgram();
  }
  ~GlPresenter() {
    if (sharp_) gl_.DeleteProgram(sharp_);
    if (framebuffer_) gl_.DeleteFramebuffers(1, &framebuffer_);
    if (scaled_) gl_.DeleteTextures(1, &scaled_);
    if (source_) gl_.DeleteTextures(1, &source_);
  }

  // Uploads the frame, then takes one of three ways to the window: the shader in one pass, the
  // framebuffer in two, or a plain nearest-neighbour stretch when p.exact is set or neither of the
  // others can be had.
  void draw(const ShownFrame& frame, std::uint64_t retraces, int outW, int outH) {
    const int w = shownWidth(frame.mode), h = shownHeight(frame.mode);
    renderShown(frame, retraces, pixels_);
    // Storage is remade when the mode's size changes; otherwise the upload below reuses it.
    // makeTexture sets the filter itself, so sourceFilter_ has to be brought into line.
    if (!source_ || sourceW_ != w || sourceH_ != h) {
      makeTexture(source_, w, h, GL_NEAREST);
      sourceFilter_ = GL_NEAREST;
      sourceW_ = w;
      sourceH_ = h;
    }
    gl_.BindTexture(GL_TEXTURE_2D, source_);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());

    const PictureLayout p = layoutPicture(outW, outH, w, h);
    const bool onePass = !p.exact && sharp_ != 0;
    // Acts on the bound texture, so it must come while source_ is still bound, before ensureScaled
    // may bind another.
    setSourceFilter(onePass ? GL_LINEAR : GL_NEAREST);
    const int sw = w * p.scaleX, sh = h * p.scaleY;
    // The order of the tests matters: ensureScaled calls the framebuffer functions, which may be
    // null, so it comes last. A 320x200 frame at scales 3 and 4 needs a 960x800 texture, and both
    // sides must fit maxTexture_.
    const bool sharpStep = !p.exact && !onePass && gl_.hasFramebuffers && sw <= maxTexture_ &&
                           sh <= maxTexture_ && ensureScaled(sw, sh);
    if (sharpStep) {
      gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      gl_.Viewport(0, 0, sw, sh);
      // ensureScaled leaves scaled_ bound when it has just made it, and a texture cannot be read
      // while it is being drawn into.
      gl_.BindTexture(GL_TEXTURE_2D, source_);
      quad(false);
      gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    gl_.Viewport(0, 0, outW, outH);
    gl_.ClearColor(0, 0, 0, 1);
    // Cleared for each frame, since the back buffer's content is undefined after a swap and the
    // bars beside the picture would show it.
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    // OpenGL counts rows from the bottom, the layout from the top: a picture 480 high placed 50
    // below the top of a 600-high window starts at 600 - 50 - 480 = 70.
    gl_.Viewport(p.x, outH - p.y - p.h, p.w, p.h);
    gl_.BindTexture(GL_TEXTURE_2D, sharpStep ? scaled_ : source_);
    if (onePass) {
      gl_.UseProgram(sharp_);
      // Uniforms go to the program in use, so they are set after UseProgram. The 0 is the texture
      // unit, not a texture name.
      gl_.Uniform1i(gl_.GetUniformLocation(sharp_, "source"), 0);
      gl_.Uniform2f(gl_.GetUniformLocation(sharp_, "sourceSize"), static_cast<GLfloat>(w),
                    static_cast<GLfloat>(h));
      gl_.Uniform2f(gl_.GetUniformLocation(sharp_, "multiple"), static_cast<GLfloat>(p.scaleX),
                    static_cast<GLfloat>(p.scaleY));
    }
    quad(sharpStep);
    // Back to the fixed pipeline, which a later frame drawn without the shader relies on.
    if (onePass) gl_.UseProgram(0);
  }

 private:
  // Creates the texture on first use, afterwards gives the same name new storage, and leaves it
  // bound. The content is undefined until something is uploaded or drawn.
  void makeTexture(GLuint& texture, int w, int h, GLint filter) {
    if (!texture) gl_.GenTextures(1, &texture);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps; without this the texture would count as
    // incomplete.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Keeps linear filtering at the picture's border from blending in the opposite edge.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }

  void setSourceFilter(GLint filter) {
    if (filter == sourceFilter_) return;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    sourceFilter_ = filter;
  }

  // The one-pass program, or 0 when it does not compile or link (the two-pass way is used then).
  GLuint buildSharpProgram() {
    const auto compile = [this](GLenum kind, const char* text) -> GLuint {
      const GLuint shader = gl_.CreateShader(kind);
      if (!shader) return 0;
      gl_.ShaderSource(shader, 1, &text, nullptr);
      gl_.CompileShader(shader);
      GLint compiled = GL_FALSE;
      gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
      if (compiled != GL_TRUE) {
        gl_.DeleteShader(shader);
        return 0;
      }
      return shader;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, SharpVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, SharpFragmentShader);
    GLuint program = 0;
    if (vertex && fragment) {
      program = gl_.CreateProgram();
      gl_.AttachShader(program, vertex);
      gl_.AttachShader(program, fragment);
      gl_.LinkProgram(program);
      GLint linked = GL_FALSE;
      gl_.GetProgramiv(program, GL_LINK_STATUS, &linked);
      if (linked != GL_TRUE) {
        gl_.DeleteProgram(program);
        program = 0;
      }
    }
    // A shader still attached is merely marked here and goes when its program is deleted, so the
    // destructor need not know about it.
    if (vertex) gl_.DeleteShader(vertex);
    if (fragment) gl_.DeleteShader(fragment);
    return program;
  }

  // Makes scaled_ a w by h render target, or returns false when the driver refuses it. The
  // window's framebuffer is bound again either way.
  bool ensureScaled(int w, int h) {
    if (scaled_ && scaledW_ == w && scaledH_ == h) return true;
    makeTexture(scaled_, w, h, GL_LINEAR);
    if (!framebuffer_) gl_.GenFramebuffers(1, &framebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaled_, 0);
    const bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // A size of 0 never matches a request, so a failed target is not mistaken for a ready one on
    // the next draw.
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

  // Owned by the caller, and must outlive the presenter, whose destructor still calls through it.
  GlFunctions& gl_;
  GLint maxTexture_ = 2048;
  GLuint source_ = 0, scaled_ = 0, framebuffer_ = 0;
  GLuint sharp_ = 0;  // the one-pass program; 0 without shaders
  // The filter source_ has now, remembered to spare needless calls.
  GLint sourceFilter_ = GL_NEAREST;
  int sourceW_ = 0, sourceH_ = 0, scaledW_ = 0, scaledH_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// CPU time of the calling thread, so time spent blocked does not count. 2 s and 500,000 ns give
// 2,000,500.
double threadCpuMicros() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

}  // namespace

// The thread writes to ok and ready on this stack frame, so start may not return before ready is
// set. The condition variable also serves other news, hence the predicate.
bool GlRenderThread::start() {
  bool ok = false, ready = false;
  thread_ = std::thread([this, &ok, &ready] { run(ok, ready); });
  {
    std::unique_lock lock(shared_.mutex);
    shared_.picture.wait(lock, [&ready] { return ready; });
  }
  // The thread is already on its way out; joining it leaves nothing for stop to do.
  if (!ok) thread_.join();
  return ok;
}

// May be called again, or after a failed start, since a thread that is not joinable is left alone.
void GlRenderThread::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(shared_.mutex);
    // Set under the mutex so that it cannot slip in between the loop's test and its wait, which
    // would lose the wake-up.
    stopping_ = true;
  }
  shared_.picture.notify_all();
  thread_.join();
}

void GlRenderThread::run(bool& ok, bool& ready) {
  GlFunctions gl{};
  // Created on this thread because a context is current on one thread at a time, and creating it
  // makes it current here.
  SDL_GLContext context = SDL_GL_CreateContext(window_);
  const bool usable = context != nullptr && gl.load();
  if (usable) SDL_GL_SetSwapInterval(1);
  {
    std::lock_guard lock(shared_.mutex);
    // Both are written under the lock and not touched again, as start may return once it sees
    // ready.
    ok = usable;
    ready = true;
  }
  shared_.picture.notify_all();
  if (!usable) {
    if (context) SDL_GL_DeleteContext(context);
    return;
  }
  {
    // The inner scope destroys the presenter, which deletes its OpenGL objects, before the context
    // goes.
    GlPresenter presenter(gl);
    ShownFrame frame;
    // The all-ones values stand for "nothing seen yet", so the first frame is drawn whatever the
    // window sequence or blink phase.
    std::uint64_t seenFrame = 0, seenWindow = ~0ull, drawnPhase = ~0ull;
    bool haveFrame = false;
    std::unique_lock lock(shared_.mutex);
    while (!stopping_) {
      const bool newFrame = shared_.frameSequence != seenFrame;
      const bool newWindow = shared_.windowSequence != seenWindow;
      const std::uint64_t period = haveFrame ? blinkPeriod(frame) : 0;
      const std::uint64_t retraces = shared_.retraces();
      const bool newPhase = period != 0 && retraces / period != drawnPhase;
      // A resize or a blink is no reason to draw until there is a frame to show.
      if (!newFrame && !(haveFrame && (newWindow || newPhase))) {
        if (period != 0) {
          // Sleeps until the next blink phase. With a period of 16 and 100 retraces gone, the
          // phase is 6 and the next starts at retrace 112. News on the condition variable ends the
          // wait sooner.
          const std::uint64_t next = retraceStart((retraces / period + 1) * period) + shared_.base;
          const std::uint64_t now = monotonicMicros();
          // The comparison keeps the unsigned difference from wrapping when that moment has
          // already passed.
          shared_.picture.wait_for(lock, std::chrono::microseconds(next > now ? next - now : 0));
        } else {
          shared_.picture.wait(lock);
        }
        continue;
      }
      if (newFrame) {
        // Taken under the lock along with its sequence number. Frames replaced during a draw are
        // skipped, as the newest one is what gets picked up.
        frame = shared_.frame;
        seenFrame = shared_.frameSequence;
        haveFrame = true;
      }
      seenWindow = shared_.windowSequence;
      const int outW = shared_.outputW, outH = shared_.outputH;
      // Drawing and the swap, which may block until the vertical blank, run unlocked so the window
      // thread can go on posting.
      lock.unlock();
      const double c0 = threadCpuMicros();
      presenter.draw(frame, retraces, outW, outH);
      const double c1 = threadCpuMicros();
      SDL_GL_SwapWindow(window_);
      if (stats_) {
        stats_->drawCpuMicros.push_back(c1 - c0);
        stats_->presentTimes.push_back(monotonicMicros());
        stats_->presentedFrames.push_back(seenFrame);
      }
      // Worked out again because a new frame may blink at another period than the one tested
      // above. It uses the retrace count that was drawn, so a phase that passed during the swap
      // still triggers a redraw.
      const std::uint64_t drawnPeriod = blinkPeriod(frame);
      drawnPhase = drawnPeriod != 0 ? retraces / drawnPeriod : 0;
      lock.lock();
    }
  }
  SDL_GL_DeleteContext(context);
}

}  // namespace nib
