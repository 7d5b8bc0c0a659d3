// Not made yet.
#include "dataset.h"

namespace nib::dataset {

void makeMusic(const Context&) {}

}  // namespace nib::dataset
