#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/model/settle.hpp"
#include "language/diagnostics.hpp"

namespace check {

// The rules a value must keep as it is settled: a template's mass above
// zero, no negative radius, damping or stiffness, no negative air, a dt
// above zero, a window of two sizes above zero, the camera not standing on
// the point it looks at, and an ellipsoid's axes and semi-axes that give it
// a shape. A value that breaks one is reported at its line and becomes
// failed, so that nothing computed from it is reported again.
void apply_value_rules(const Model& model, Diagnostics& diagnostics, const Target& target, Value& value, Line line);

}  // namespace check
