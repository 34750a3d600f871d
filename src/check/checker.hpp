#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/simulate/simulation.hpp"
#include "check/verify/physics_report.hpp"
#include "check/verify/surface_report.hpp"
#include "language/diagnostics.hpp"
#include "language/source.hpp"
#include "language/token_stream.hpp"

namespace check {

struct CheckResult {
    Model model;
    SurfaceReport surface;
    PhysicsReport physics;
    SimulationReport simulation;     // what --simulate found, when it was asked for
    int read_error = 0;              // the errno of a read that failed before the input's end, or 0
    std::uint64_t whole_blocks = 0;  // the blocks the lexers took whole and the reader read so
    bool read_failed() const { return read_error != 0; }
};

// How check_document reads. `workers` lex the input in parallel, never
// more than the CPUs the calling thread may run on and none for a document
// of one piece: 0 chooses, 1 uses none. With `whole_blocks`, the lexers
// take the generator's blocks whole where they fit its stencils (see
// WholeBlockReader); without, every block is read token by token. With
// `keep_triangles` the model keeps every triangle's record, for the
// exports; without, the triangles are checked as they arrive where they
// can be. With `keep_constant_uses` the model keeps the lines that name
// each constant, for the page. `piece_bytes` sizes the pieces the input is lexed in. Whatever
// the options, the diagnostics and the summary are the same.
struct CheckOptions {
    unsigned workers = 0;
    bool whole_blocks = true;
    bool keep_triangles = true;
    bool keep_constant_uses = false;
    std::size_t piece_bytes = TokenStream::default_piece_bytes;
};

// Reads a whole document from `source` and runs every check on it,
// reporting problems to `diagnostics` (which counts them).
std::unique_ptr<CheckResult> check_document(Source& source, Diagnostics& diagnostics, const CheckOptions& options = {});

}  // namespace check
