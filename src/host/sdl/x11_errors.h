// X errors the window may ignore. SDL wakes its event wait from other threads by sending an event
// to the window over a second connection to the X server; a wake sent as the window closes can
// reach the server after the window is gone. Xlib's default handler would then end the program at
// SDL_Quit with exit code 1 in place of its own.
#pragma once

namespace nib {

// True for an error that changes nothing the program sees: an event sent to a window that is
// already gone.
bool harmlessXError(unsigned char errorCode, unsigned char requestCode);

// Drops the harmless errors and hands every other to the handler before. Call before SDL_Init,
// so that SDL's own handler wraps this one and puts it back when it quits.
void ignoreHarmlessXErrors();

}  // namespace nib
