#include "check/verify/references.hpp"

#include <string>

namespace check {

namespace {

// The kind a constant may have been meant as: a real for a vector, a
// vector for a real; any other kind has none.
bool other_constant_kind(Kind kind, Kind& other)
{
    if (kind == Kind::constant_real) {
        other = Kind::constant_vector;
        return true;
    }
    if (kind == Kind::constant_vector) {
        other = Kind::constant_real;
        return true;
    }
    return false;
}

}  // namespace

void report_unresolved(const Model& model, Diagnostics& diagnostics)
{
    for (const PendingRef& reference : model.pending) {
        const NameTable& table = model.names[reference.kind];
        if (table.defined(reference.id)) {
            continue;
        }
        const std::string name = table.name(reference.id);
        std::string message = "no " + std::string(kind_name(reference.kind)) + " named " + quoted(name);
        Kind other{};
        if (other_constant_kind(reference.kind, other)) {
            const auto found = model.names[other].find(name);
            if (found && model.names[other].defined(*found)) {
                message += " (there is a " + std::string(kind_name(other)) + " of that name)";
            }
        }
        diagnostics.error(reference.line, message);
    }
}

}  // namespace check
