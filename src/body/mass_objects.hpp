#pragma once

#include "scene/output_sink.hpp"
#include "scene/run_parameters.hpp"

namespace body {

// The centre, the poles end1 and end2, then every lattice node in lattice
// order, each as an object block whose position is an expression over the
// editable definitions.
void write_mass_objects(scene::OutputSink& out, const scene::RunParameters& run);

}  // namespace body
