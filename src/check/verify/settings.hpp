#pragma once

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

// A scene has one dt and one air: a setting given again must give the
// same value, or it is an error at the later one.
void check_settings(const Model& model, Diagnostics& diagnostics);

}  // namespace check
