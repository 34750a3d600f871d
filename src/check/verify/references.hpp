#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Reports every reference that never found its definition, in the order
// the references were read. A constant named under the other kind of
// constant is pointed out.
void report_unresolved(const Model& model, Diagnostics& diagnostics);

// Reports each field of an object template that expressions use and the
// template does not give: once, at the template, with the first line that
// uses it and the count of the others.
void report_missing_template_fields(const Model& model, Diagnostics& diagnostics);

}  // namespace check
