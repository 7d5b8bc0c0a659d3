// Not made yet.
#include "dataset.h"

namespace nib::dataset {

void makeSounds(const Context&) {}

}  // namespace nib::dataset
