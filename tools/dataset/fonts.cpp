// Not made yet.
#include "dataset.h"

namespace nib::dataset {

void makeFonts(const Context&) {}

}  // namespace nib::dataset
