#pragma once

#include <cstdint>
#include <memory>

#include "check/diagnostics.hpp"
#include "check/document.hpp"
#include "check/lexer.hpp"
#include "check/surface.hpp"

namespace check {

struct CheckResult {
    Document document;
    SurfaceReport surface;
    bool read_failed = false;  // the input could not be read to its end
};

// Reads a whole document from `source` and runs every check on it,
// reporting problems to `diagnostics` (which counts them). With
// `keep_view_records` the document keeps its springs and block spans too.
std::unique_ptr<CheckResult> check_document(ByteSource& source, Diagnostics& diagnostics,
                                            bool keep_view_records = false);

}  // namespace check
