// A headless machine made active for one test, with the program-wide service state reset.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "screen/keyboard.h"
#include "screen/memory.h"
#include "screen/video.h"

namespace nib {

class MachineTest : public ::testing::Test {
 protected:
  MachineTest() {
    resetKeyboardState();
    resetPixelProcs();
    resetHeapModel();
  }
  ~MachineTest() override {
    resetKeyboardState();
    resetHeapModel();
  }

  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

}  // namespace nib
