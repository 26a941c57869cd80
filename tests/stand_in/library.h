// What the harness tells the stand-in library, in the child that runs the
// program, before the program starts. Not used by tests.
#pragma once

#include "stand_in.h"

namespace stand_in {

// Makes the library follow `how` from now on; `how` must outlive the run.
void prepare_library(const scenario& how);

}  // namespace stand_in
