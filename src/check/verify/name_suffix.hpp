#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/front_end.hpp"
#include "language/names.hpp"

namespace check {

// The prefixes P of the defined names "P" + suffix in a table, in id order:
// the ellipsoids a document describes are found by their constants' names.
std::vector<std::string> defined_prefixes(const NameTable& table, std::string_view suffix);

}  // namespace check
