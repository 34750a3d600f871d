#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/verify/physics_report.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Fills in the total mass and the longest stable time step of the body's
// spring network (every defined mass with its template's mass, every
// spring with its template's k and damp, at the masses' positions), and
// warns at the dt line when dt is longer than that step.
void check_time_step(const Model& model, PhysicsReport& report, Diagnostics& diagnostics);

}  // namespace check
