// Not made yet.
#include "dataset.h"

namespace nib::dataset {

void makeWorlds(const Context&) {}

}  // namespace nib::dataset
