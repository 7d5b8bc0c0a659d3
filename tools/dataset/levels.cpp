// Not made yet.
#include "dataset.h"

namespace nib::dataset {

void makeLevels(const Context&) {}

}  // namespace nib::dataset
