#pragma once

#include <ostream>
#include <string_view>

#include "check/model/model.hpp"

namespace check {

// Draws the body as the document's camera sees it: a perspective view from
// the camera's mount towards its lookat point, the scene's y axis up (its
// z axis when the view runs along y), in a picture of the camera's window
// size. The view is zoomed so the body fills most of the picture, the
// lookat point staying at its centre. Triangles facing the camera are
// filled with a shade by their angle to the line of sight and outlined;
// the far side is hidden, and the faces are painted far to near. Whatever
// the camera leaves unknown takes the generator's own view.
void write_svg(std::ostream& out, const Model& model);

// The first line of every picture written.
inline constexpr std::string_view svg_heading = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

}  // namespace check
