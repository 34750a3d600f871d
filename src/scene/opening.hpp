#pragma once

#include "scene/output_sink.hpp"
#include "scene/run_parameters.hpp"

namespace scene {

// Setting lines, banner, the editable definitions, the object and connection
// templates and the calculations of the orthonormal basis. Only the prefix
// changes this text.
void write_opening(OutputSink& out, const RunParameters& run);

}  // namespace scene
