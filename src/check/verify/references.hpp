#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Reports every reference that never found its definition, in the order
// the references were read. A constant named under the other kind of
// constant is pointed out.
void report_unresolved(const Model& model, Diagnostics& diagnostics);

}  // namespace check
