#pragma once

#include "scene/name.hpp"

#include "scene/output_sink.hpp"
#include "scene/run_parameters.hpp"

namespace camera {

// One triangle over three lattice nodes, in that vertex order; its depend
// lines name the edges first-second, second-third, third-first.
void write_surface_triangle(scene::OutputSink& out, const scene::Name& prefix, int i1, int j1, int i2, int j2, int i3,
                            int j3);

// The lattice triangles, the cap triangles at both poles, the view settings
// and the line that closes the camera block.
void write_surface_and_view(scene::OutputSink& out, const scene::RunParameters& run);

}  // namespace camera
