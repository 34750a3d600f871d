#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Warns at the camera when it sees nothing of the body: no placed triangle
// stands wholly in front of it, so that the body is behind the camera or
// cut by its plane. The camera stands at its mount and looks at its lookat
// point (the defaults where the document gives none).
void check_camera_view(const Model& model, Diagnostics& diagnostics);

}  // namespace check
