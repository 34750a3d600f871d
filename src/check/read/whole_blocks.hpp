#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/model/settle.hpp"
#include "language/diagnostics.hpp"
#include "language/stencils.hpp"
#include "language/token_stream.hpp"

namespace check {

// The blocks a generator writes by the thousand, as patterns for the
// lexer's stencils: an object of the lattice or a pole, a connection, and
// the camera's variable vectors, vertices and triangles.
const StencilPatterns& generated_block_patterns();

// Reads a block the lexer took whole by one of those stencils into the
// model, with exactly the records, values and diagnostics the block reader
// would give its tokens. Where that would take more than the common case
// (a name not defined yet, a value still waiting, a name defined twice, a
// number that overflows, ...), it declines, having changed nothing, and
// the block is read token by token where it stands.
class WholeBlockReader {
public:
    WholeBlockReader(Model& model, Diagnostics& diagnostics, Settler& settler)
        : model_(model), diag_(diagnostics), settler_(settler)
    {
    }

    // True when the block has been read; false when it is the block
    // reader's.
    bool read(const TokenStream::WholeBlock& block);

    // The blocks read whole so far.
    std::uint64_t blocks_read() const { return read_; }

private:
    // What the blocks of one stencil refer to that does not change from
    // block to block: found once every name is defined and every value
    // known, and kept, since neither changes after.
    struct Fixed {
        const Stencil* stencil = nullptr;
        bool ready = false;
        Id templ = no_id;   // the block's template
        Id centre = no_id;  // a variable vector's centre object
        // An object's position's and velocity's constants.
        Vec3 position{}, velocity{}, spin{}, pivot{};
        Vec3 unit[3]{};
        double semi[3] = {0.0, 0.0, 0.0};
        // The body of the stencil's prefix, once the bodies hold it.
        bool have_body = false;
        std::uint32_t body = 0;
        // The lines the blocks' records take, from the head: the name's,
        // the position's or length's value, the connect field's, the
        // depend lines' and a variable vector's template use.
        std::uint32_t name_line = 0, value_line = 0, connect_line = 0, use_line = 0;
        std::uint32_t depend_line[3] = {0, 0, 0};
        // The constants an object's block names, in its order, with their
        // lines from the head: found only when the model keeps their uses.
        struct ConstantUse {
            Kind kind = Kind::constant_real;
            Id id = no_id;
            std::uint32_t line = 0;
        };
        std::vector<ConstantUse> constant_uses;
    };

    Fixed& fixed_of(const Stencil& stencil);
    bool make_ready(Fixed& fixed);
    // Finds the lines of the constants an object's stencil names.
    void find_constant_uses(Fixed& fixed, const std::vector<std::pair<Kind, std::string>>& constants) const;
    // The body of the stencil's prefix, when the bodies hold it.
    bool body_of(Fixed& fixed) const;
    // The id of a generated name of the body that is defined, or no_id.
    // A name the block refers to, noted as referred to; no_id when it is not defined.
    Id defined(Kind kind, std::uint32_t body, const StencilHole& hole);
    // True when a generated name of the body is surely not defined yet.
    bool undefined(Kind kind, Fixed& fixed, const StencilHole& hole) const;
    Id define(Kind kind, Fixed& fixed, const StencilHole& hole, Line line);

    // Each reads one kind of block, or declines it; `subject` is what the
    // block defines, that its diagnostics are about.
    bool object(const TokenStream::WholeBlock& block, Fixed& fixed, Subject& subject);
    bool connection(const TokenStream::WholeBlock& block, Fixed& fixed, Subject& subject);
    bool variable_vector(const TokenStream::WholeBlock& block, Fixed& fixed);
    bool vertex(const TokenStream::WholeBlock& block, Fixed& fixed);
    bool triangle(const TokenStream::WholeBlock& block, Fixed& fixed, Subject& subject);

    Model& model_;
    Diagnostics& diag_;
    Settler& settler_;
    std::vector<Fixed> fixed_;
    std::unordered_map<const Stencil*, std::size_t> fixed_index_;  // of each stencil in fixed_
    std::size_t last_ = 0;
    std::uint64_t read_ = 0;
};

}  // namespace check
