/*
 * Takes one document from source to reports, with the model inside the heap-allocated result as
 * the shared state. The reader fills that model from the token stream, the settler then finishes
 * it, and only after that do the surface and physics passes verify it.
 */
#include "check/checker.hpp"

#include "check/front_end.hpp"
#include "check/model/settle.hpp"
#include "check/read/block_reader.hpp"
#include "check/read/whole_blocks.hpp"
#include "check/verify/spring_network.hpp"
#include "check/verify/surface.hpp"
#include "check/verify/verify.hpp"
#include "language/token_stream.hpp"

namespace check {

std::unique_ptr<CheckResult> check_document(Source& source, Diagnostics& diagnostics, const CheckOptions& options)
{
    auto result = std::make_unique<CheckResult>();
    Settler settler(result->model, diagnostics);
    // The triangles are checked as they arrive, and keep no record, unless
    // an export draws them.
    result->model.keep_triangles = options.keep_triangles;
    result->model.keep_constant_uses = options.keep_constant_uses;
    SurfaceChecks surface(result->model);
    if (!options.keep_triangles) {
        result->model.triangle_arrives = [&surface](const Triangle& t, const Line* lines, std::uint32_t index) {
            return surface.arrive(t, lines, index);
        };
    }
    {
        // This scope ends the reader and the token stream before settling starts, so the two
        // figures below are copied out while both still exist.
        TokenStream tokens(source, diagnostics, options.workers,
                           options.whole_blocks ? &generated_block_patterns() : nullptr, options.piece_bytes);
        BlockReader reader(tokens, result->model, diagnostics, settler);
        reader.read();
        result->read_error = tokens.read_error();
        result->whole_blocks = reader.whole_blocks();
    }
    // The reports keep their default values on this path.
    if (result->read_failed()) {
        return result;  // only why it cannot be read is said
    }
    settler.finish();
    result->model.triangle_arrives = nullptr;
    // With `keep_triangles` set, `surface` has received no triangle through the callback.
    result->surface = verify_model(result->model, diagnostics, &surface);
    result->physics = verify_physics(result->model, diagnostics);
    return result;
}

}  // namespace check
