#pragma once

#include "scene/name.hpp"

#include "scene/output_sink.hpp"
#include "scene/run_parameters.hpp"

namespace body {

// The spring from node (i1, j1) to node (i2, j2), named after its ends in
// that order.
void write_spring(scene::OutputSink& out, const scene::Name& prefix, int i1, int j1, int i2, int j2);

// Every lattice node to its ring neighbour, to the adjacent rings (straight
// across and both diagonals of every quadrilateral) and to the centre; then
// the outermost rings to the poles. No pair of masses is joined twice.
void write_springs(scene::OutputSink& out, const scene::RunParameters& run);

}  // namespace body
