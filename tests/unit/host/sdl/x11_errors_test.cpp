// Which X errors the window drops: an event sent to a window already gone, and nothing else.
#include "host/sdl/x11_errors.h"

#include <gtest/gtest.h>

// After gtest: X.h defines None, a name gtest uses.
#include <X11/X.h>
#include <X11/Xproto.h>

namespace nib {
namespace {

TEST(X11Errors, OnlyAnEventSentToAWindowAlreadyGoneIsDropped) {
  struct Row {
    unsigned char error, request;
    bool harmless;
    const char* name;
  } rows[] = {
      {BadWindow, X_SendEvent, true, "a wake-up sent as the window closed"},
      {BadWindow, X_ConfigureWindow, false, "a resize of a window gone"},
      {BadWindow, X_MapWindow, false, "showing a window gone"},
      {BadValue, X_SendEvent, false, "a malformed event"},
      {BadAlloc, X_PutImage, false, "the server out of memory"},
      {BadMatch, X_SendEvent, false, "an event the window may not take"},
  };
  for (const Row& r : rows) EXPECT_EQ(harmlessXError(r.error, r.request), r.harmless) << r.name;
}

}  // namespace
}  // namespace nib
