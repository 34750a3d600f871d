#include "check/verify/references.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

namespace {

// The defined name of the kind nearest to `name`, within a few edits, that
// nothing refers to: the definition a misspelling most likely meant. Only
// the kinds with few names are searched.
std::optional<Id> nearest_unused(const Model& model, Kind kind, const std::string& name)
{
    const NameTable& table = model.names[kind];
    constexpr Id searched = 5000;
    constexpr std::size_t most = 2;
    if (table.size() > searched) {
        return std::nullopt;
    }
    std::optional<Id> best;
    std::size_t best_distance = most + 1;
    for (Id id = 0; id < table.size(); ++id) {
        if (!table.defined(id) || model.is_referenced(kind, id)) {
            continue;
        }
        const std::size_t d = edit_distance(name, table.name(id), most);
        if (d < best_distance) {
            best = id;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace

void report_unresolved(const Model& model, Diagnostics& diagnostics)
{
    // Each missing name once, at its first reference, with the count of
    // the others: one misspelt definition is one error, not one per use.
    struct Missing {
        Line first;
        std::uint64_t count;
    };
    std::vector<std::pair<std::uint64_t, Missing>> order;
    std::unordered_map<std::uint64_t, std::size_t> index;
    for (const PendingRef& reference : model.pending) {
        if (model.names[reference.kind].defined(reference.id)) {
            continue;
        }
        const std::uint64_t key = std::uint64_t{static_cast<std::uint8_t>(reference.kind)} << 32 | reference.id;
        const auto [found, added] = index.try_emplace(key, order.size());
        if (added) {
            order.push_back({key, {reference.line, 0}});
        }
        Missing& m = order[found->second].second;
        m.first = std::min(m.first, reference.line);  // references are kept as blocks end
        ++m.count;
    }
    for (const auto& [key, missing] : order) {
        const auto kind = static_cast<Kind>(key >> 32);
        const auto id = static_cast<Id>(key);
        const NameTable& table = model.names[kind];
        const std::string name = table.name(id);
        const std::string more =
            missing.count == 1 ? std::string() : " (and " + std::to_string(missing.count - 1) + " more references)";
        Kind other{};
        if (other_constant_kind(kind, other)) {
            const auto found = model.names[other].find(name);
            if (found && model.names[other].defined(*found)) {
                diagnostics.report<Diag::unresolved_other_kind>(
                    missing.first, kind_name(kind), quoted(name), more, kind_name(other));
                continue;
            }
        }
        if (const auto near = nearest_unused(model, kind, name)) {
            diagnostics.report<Diag::unresolved_near>(
                missing.first, kind_name(kind), quoted(name), more, table.def_line(*near), quoted(table.name(*near)));
            continue;
        }
        diagnostics.report<Diag::unresolved>(missing.first, kind_name(kind), quoted(name), more);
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
