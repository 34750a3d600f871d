/*
 * Turns a checked model into a list of block starts sorted by line, then finds by binary search
 * which element holds a given line. The constructor gathers masses, springs and triangles with
 * their subjects, and other definitions with an empty subject, so that a later definition ends the
 * element before it. Nothing is added after the sort, which element_at relies on.
 */
#include "check/export/block_starts.hpp"

#include <algorithm>

namespace check {

BlockStarts::BlockStarts(const Model& model)
{
    const NameTable& objects = model.names[Kind::object];
    for (Id id = 0; id < objects.size() && id < model.masses.size(); ++id) {
        if (objects.defined(id) && model.masses[id].line != 0) {
            starts_.push_back({model.masses[id].line, {SubjectKind::mass, id}});
        }
    }
    for (std::uint64_t s = 0; s < model.connection_lines.size(); ++s) {
        starts_.push_back({model.connection_lines.at(s), {SubjectKind::spring, s}});
    }
    for (std::uint64_t t = 0; t < model.triangles.size(); ++t) {
        starts_.push_back({model.triangles[t].line, {SubjectKind::triangle, t}});
    }
    for (int k = 0; k < kind_count; ++k) {
        const auto kind = static_cast<Kind>(k);
        if (kind == Kind::object || kind == Kind::connection) {
            continue;
        }
        const NameTable& table = model.names[kind];
        for (Id id = 0; id < table.size(); ++id) {
            if (table.defined(id)) {
                starts_.push_back({table.def_line(id), {}});
            }
        }
    }
    for (std::size_t k = 0; k < model.settings.value.size(); ++k) {
        if (model.settings.value[k].line != 0) {
            starts_.push_back({model.settings.value[k].line, {}});
        }
        for (const Cell& again : model.settings.repeated[k]) {
            starts_.push_back({again.line, {}});
        }
    }
    if (model.camera.present) {
        starts_.push_back({model.camera.line, {}});
    }
    // At one line an element comes after a definition, so that it is the
    // one found there.
    std::stable_sort(starts_.begin(), starts_.end(), [](const Start& a, const Start& b) {
        return a.line != b.line ? a.line < b.line
                                : a.element.kind == SubjectKind::none && b.element.kind != SubjectKind::none;
    });
}

Subject BlockStarts::element_at(std::uint64_t line) const
{
    const auto after = std::upper_bound(
        starts_.begin(), starts_.end(), line, [](std::uint64_t l, const Start& s) { return l < s.line; });
    return after == starts_.begin() ? Subject{} : std::prev(after)->element;
}

}  // namespace check
