#pragma once

#include <memory>

#include "check/diagnostics.hpp"
#include "check/model/model.hpp"
#include "check/read/source.hpp"
#include "check/verify/physics_report.hpp"
#include "check/verify/surface_report.hpp"

namespace check {

struct CheckResult {
    Model model;
    SurfaceReport surface;
    PhysicsReport physics;
    bool read_failed = false;  // the input could not be read to its end
    int read_error = 0;        // its errno
};

// Reads a whole document from `source` and runs every check on it,
// reporting problems to `diagnostics` (which counts them). `workers` lex
// the input in parallel: 0 chooses from the cores, 1 uses none.
std::unique_ptr<CheckResult> check_document(Source& source, Diagnostics& diagnostics, unsigned workers = 0);

}  // namespace check
