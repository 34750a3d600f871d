#pragma once

#include "check/diagnostics.hpp"
#include "check/model/model.hpp"

namespace check {

// Reports every reference that never found its definition, in the order
// the references were read. A constant named under the other kind of
// constant is pointed out.
void report_unresolved(const Model& model, Diagnostics& diagnostics);

}  // namespace check
