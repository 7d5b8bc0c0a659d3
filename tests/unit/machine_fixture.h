// A headless machine made active for one test, with the program-wide state reset.
#pragma once

#include <gtest/gtest.h>

#include "host/headless/headless_backend.h"
#include "machine/heap_model.h"
#include "machine/machine.h"
#include "program_state.h"
#include "screen/keyboard.h"
#include "screen/video.h"

namespace nib {

class MachineTest : public ProgramStateTest {
 protected:
  HeadlessBackend backend;
  Machine machine{backend};
  MachineScope scope{machine};
};

}  // namespace nib
