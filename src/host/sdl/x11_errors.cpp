// The window's X error handler.
#include "host/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace nib {

namespace {

XErrorHandler handlerBefore = nullptr;

int onXError(::Display* display, XErrorEvent* error) {
  if (harmlessXError(error->error_code, error->request_code)) return 0;
  return handlerBefore != nullptr ? handlerBefore(display, error) : 0;
}

}  // namespace

bool harmlessXError(unsigned char errorCode, unsigned char requestCode) {
  return errorCode == BadWindow && requestCode == X_SendEvent;
}

void ignoreHarmlessXErrors() {
  const XErrorHandler before = XSetErrorHandler(&onXError);
  // A second call gets onXError itself back from XSetErrorHandler. Storing that would make the
  // handler call itself without end on the first error it passes on, so the older handler is kept.
  if (before != &onXError) handlerBefore = before;
}

}  // namespace nib
