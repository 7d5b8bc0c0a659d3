// Not made yet.
#include "dataset.h"

namespace nib::dataset {

void makeStartScreen(const Context&) {}

}  // namespace nib::dataset
