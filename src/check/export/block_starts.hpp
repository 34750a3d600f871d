#pragma once

#include <cstdint>
#include <vector>

#include "check/model/model.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Where each block of a document starts that stands for an element (an
// object's mass, a connection's spring, a triangle) and where each other
// definition starts: the element whose block holds a line is the last to
// start at or before it, unless another definition starts between.
class BlockStarts {
public:
    explicit BlockStarts(const Model& model);

    // The element whose block holds `line`: a subject of kind mass (object
    // id), spring (ordinal) or triangle (index), or none.
    Subject element_at(std::uint64_t line) const;

private:
    struct Start {
        std::uint64_t line;
        Subject element;  // none for a definition of no element
    };
    std::vector<Start> starts_;
};

}  // namespace check
