#pragma once

#include <string_view>

namespace scene {

// What one run writes, fixed by the command line before the first section.
struct RunParameters {
    int stacks = 0;           // rings of lattice nodes, at least 2
    int slices = 0;           // nodes per ring, at least 3
    std::string_view prefix;  // the start of every generated name, as given
};

}  // namespace scene
