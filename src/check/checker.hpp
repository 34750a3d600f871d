#pragma once

#include <memory>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/physics_report.hpp"
#include "check/verify/surface_report.hpp"
#include "language/diagnostics.hpp"
#include "language/source.hpp"

namespace check {

struct CheckResult {
    Model model;
    SurfaceReport surface;
    PhysicsReport physics;
    int read_error = 0;  // the errno of a read that failed before the input's end, or 0
    bool read_failed() const { return read_error != 0; }
};

// Reads a whole document from `source` and runs every check on it,
// reporting problems to `diagnostics` (which counts them). `workers` lex
// the input in parallel, never more than the CPUs the calling thread may
// run on and none for a document of one piece: 0 chooses, 1 uses none.
std::unique_ptr<CheckResult> check_document(Source& source, Diagnostics& diagnostics, unsigned workers = 0);

}  // namespace check
