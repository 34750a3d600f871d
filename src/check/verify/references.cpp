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
        Kind other{};
        if (other_constant_kind(reference.kind, other)) {
            const auto found = model.names[other].find(name);
            if (found && model.names[other].defined(*found)) {
                diagnostics.report<Diag::unresolved_other_kind>(
                    reference.line, kind_name(reference.kind), quoted(name), kind_name(other));
                continue;
            }
        }
        diagnostics.report<Diag::unresolved>(reference.line, kind_name(reference.kind), quoted(name));
    }
}

void report_missing_template_fields(const Model& model, Diagnostics& diagnostics)
{
    const NameTable& templates = model.names[Kind::template_object];
    for (Id id = 0; id < templates.size(); ++id) {
        if (!templates.defined(id)) {
            continue;
        }
        const ObjectTemplate& t = model.object_templates[id];
        for (std::size_t f = 0; f < t.uses.size(); ++f) {
            const FieldUse& use = t.uses[f];
            if (use.count == 0 || t.gives(f)) {
                continue;
            }
            const std::string field(text_of(template_field_word[f]));
            const std::string more =
                use.count == 1 ? "uses it" : "and " + std::to_string(use.count - 1) + " more use it";
            diagnostics.report<Diag::template_lacks_field>(
                templates.def_line(id), quoted(templates.name(id)), field, use.first, more, field);
        }
    }
}

}  // namespace check
