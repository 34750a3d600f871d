#pragma once

#include "scene/output_sink.hpp"
#include "scene/run_parameters.hpp"

namespace camera {

// Opens the camera block with its triangle template, then writes one
// variable vector for every surface mass (lattice order, end1, end2) and,
// in a second pass over the same masses, the vertex mounted on each.
void write_render_vertices(scene::OutputSink& out, const scene::RunParameters& run);

}  // namespace camera
