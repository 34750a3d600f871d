/*
 * Turns a checked document into the flat arrays the interactive page draws. Masses with known
 * positions are numbered densely first, and triangles and springs are then rewritten in those
 * numbers, leaving out any that touch a mass without one. The tables from document index to shown
 * index also serve the diagnostics, whose lines are traced to a block and from there to the shown
 * item to flag, so they have to be complete before the diagnostics are read.
 */
#include "check/viewer_adapter.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "check/summary.hpp"
#include "check/surface.hpp"

namespace check {

namespace {

using view::SpringKind;
using view::Subject;

// Reads "i_j" at the start of `text`, leaving what follows.
bool node_indices(std::string_view& text, unsigned& i, unsigned& j)
{
    // Takes at most nine digits, so the largest value, 999999999, fits a 32-bit unsigned; a tenth
    // digit stays in the text and makes the caller's match fail. From "12_3" the two calls read 12
    // and 3 and leave nothing.
    const auto digits = [&text](unsigned& out) {
        std::size_t n = 0;
        out = 0;
        while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9') {
            out = out * 10 + static_cast<unsigned>(text[n] - '0');
            ++n;
        }
        text.remove_prefix(n);
        return n > 0;
    };
    if (!digits(i) || text.empty() || text[0] != '_') {
        return false;
    }
    text.remove_prefix(1);
    return digits(j);
}

const Value* known_result(const Document& doc, std::int32_t index)
{
    // A negative index or one past the results gives null, just as a result that is not known
    // does, so callers need a single test.
    if (index < 0 || static_cast<std::size_t>(index) >= doc.results.size()) {
        return nullptr;
    }
    const Value& v = doc.results[static_cast<std::size_t>(index)];
    return v.state == State::known ? &v : nullptr;
}

void set_camera(const Document& doc, view::ViewerData& data)
{
    const Value* mount = known_result(doc, doc.camera.mount);
    const Value* lookat = known_result(doc, doc.camera.lookat);
    // The camera is given whole or not at all: with only one of the two points known, neither is
    // copied.
    data.have_camera = mount != nullptr && lookat != nullptr;
    if (data.have_camera) {
        const Vec3 m = mount->v, l = lookat->v;
        data.mount[0] = static_cast<float>(m.x), data.mount[1] = static_cast<float>(m.y);
        data.mount[2] = static_cast<float>(m.z);
        data.lookat[0] = static_cast<float>(l.x), data.lookat[1] = static_cast<float>(l.y);
        data.lookat[2] = static_cast<float>(l.z);
    }
    for (int k = 0; k < 2; ++k) {
        // Each window size stands on its own. One that is unknown or below 1 leaves the value
        // ViewerData started with.
        if (const Value* v = known_result(doc, doc.camera.window[k]); v != nullptr && v->v.x >= 1.0) {
            data.window[k] = static_cast<float>(v->v.x);
        }
    }
}

// The summary lines, as write_summary prints them.
std::vector<std::string> summary_lines(const CheckResult& result, const std::string& name, std::uint64_t problems)
{
    std::vector<std::string> lines;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&text, &size);
    if (memory == nullptr) {
        return lines;
    }
    write_summary(memory, result.document, result.surface, name, problems);
    // Closing the stream is what settles text and size, so neither may be read before. The buffer
    // then belongs to this function, which frees it after the lines have been copied out.
    std::fclose(memory);
    std::string_view rest(text, size);
    while (!rest.empty()) {
        // Without a further newline, find gives npos and the minimum cuts it to the rest's length.
        // Thus "a\nb" and "a\nb\n" both give two lines, with no empty one at the end.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::free(text);
    return lines;
}

}  // namespace

SpringKind spring_kind(std::string_view name)
{
    const std::size_t arrow = name.rfind("->");
    // A missing arrow is passed on as a missing space, so one test covers both. In "P 2_5->3_5"
    // the arrow is at 5 and the space at 1, which leaves "2_5" and "3_5"; the second indices
    // agree, so the spring runs across.
    const std::size_t space = arrow == std::string_view::npos ? arrow : name.rfind(' ', arrow);
    if (space == std::string_view::npos) {
        return SpringKind::other;
    }
    std::string_view from = name.substr(space + 1, arrow - space - 1);
    std::string_view to = name.substr(arrow + 2);
    unsigned i1 = 0, j1 = 0, i2 = 0, j2 = 0;
    if (!node_indices(from, i1, j1) || !from.empty()) {
        return SpringKind::other;
    }
    if (to == "center") {
        return SpringKind::centre;
    }
    if (to == "end1" || to == "end2") {
        return SpringKind::pole;
    }
    // Text left after the indices, as in "3_5x", or a node joined to itself is no known pattern.
    // With equal nodes ruled out here, equal first indices below are enough for a ring.
    if (!node_indices(to, i2, j2) || !to.empty() || (i1 == i2 && j1 == j2)) {
        return SpringKind::other;
    }
    if (i1 == i2) {
        return SpringKind::ring;
    }
    return j1 == j2 ? SpringKind::across : SpringKind::diagonal;
}

view::ViewerData viewer_data(const CheckResult& result, const std::string& document_name,
                             const std::vector<DiagnosticLine>& diagnostics, std::uint64_t problems)
{
    const Document& doc = result.document;
    view::ViewerData data;
    data.title = document_name;
    set_camera(doc, data);

    // The masses with known positions, in id order; the others have none.
    constexpr std::uint32_t none = no_ref;
    const NameTable& objects = doc.table(Kind::object);
    // From object id to shown mass number. With three objects of which the second has no known
    // position, the entries are 0, none and 1.
    std::vector<std::uint32_t> mass_of_object(objects.size(), none);
    for (std::uint32_t id = 0; id < objects.size(); ++id) {
        const Cell& c = doc.positions[id];
        if (objects.defined(id) && c.done && c.value.state == State::known) {
            // The number is taken before the three coordinates are pushed, so it is the index of
            // the mass being added.
            mass_of_object[id] = static_cast<std::uint32_t>(data.positions.size() / 3);
            for (double x : {c.value.v.x, c.value.v.y, c.value.v.z}) {
                data.positions.push_back(static_cast<float>(x));
            }
        }
    }
    // An id past the table, as a spring's end may hold, gives none instead of reading beyond it.
    const auto mass = [&](std::uint32_t object) { return object < objects.size() ? mass_of_object[object] : none; };

    std::vector<std::uint32_t> shown_triangle(doc.triangles.size(), none);
    for (std::size_t t = 0; t < doc.triangles.size(); ++t) {
        std::uint32_t corner[3];
        for (int k = 0; k < 3; ++k) {
            const VertexPlace p = place_vertex(doc, doc.triangles[t].vertex[k]);
            corner[k] = p.placed ? mass(p.mass) : none;
        }
        // Finding no none among the corners means that all three have a shown mass; otherwise the
        // triangle keeps none in the table.
        if (std::find(corner, corner + 3, none) == corner + 3) {
            shown_triangle[t] = static_cast<std::uint32_t>(data.triangles.size() / 3);
            data.triangles.insert(data.triangles.end(), corner, corner + 3);
        }
    }

    const NameTable& connections = doc.table(Kind::connection);
    std::vector<std::uint32_t> shown_spring(doc.springs.size(), none);
    for (std::size_t s = 0; s < doc.springs.size(); ++s) {
        const Spring& spring = doc.springs[s];
        const std::uint32_t a = mass(spring.ends[0]), b = mass(spring.ends[1]);
        if (a == none || b == none) {
            continue;
        }
        // Counted by the kinds, which hold one entry a spring, while the list of ends holds two.
        shown_spring[s] = static_cast<std::uint32_t>(data.spring_kinds.size());
        data.springs.push_back(a);
        data.springs.push_back(b);
        data.spring_kinds.push_back(spring.name == no_ref ? SpringKind::other
                                                          : spring_kind(connections.name(spring.name)));
    }

    // Each problem is about what the block holding its line defines.
    data.mass_flags.assign(data.positions.size() / 3, 0);
    data.spring_flags.assign(data.spring_kinds.size(), 0);
    data.triangle_flags.assign(data.triangles.size() / 3, 0);
    for (const DiagnosticLine& line : diagnostics) {
        view::Problem problem{line.text, line.text.find(": warning: ") != std::string::npos, Subject::none, 0};
        auto after = std::upper_bound(doc.spans.begin(), doc.spans.end(), line.line,
                                      [](std::uint32_t l, const BlockSpan& span) { return l < span.first; });
        if (line.line != 0 && after != doc.spans.begin() && std::prev(after)->last >= line.line) {
            const BlockSpan& span = *std::prev(after);
            // A problem about an item that is not shown keeps Subject::none and sets no flag.
            const auto tie = [&](Subject subject, std::uint32_t index, std::vector<std::uint8_t>& flags) {
                if (index != none) {
                    problem.subject = subject;
                    problem.index = index;
                    flags[index] = 1;
                }
            };
            switch (span.of) {
            case BlockSpan::Of::constant:
                problem.subject = Subject::constant;
                break;
            case BlockSpan::Of::object:
                tie(Subject::mass, mass(span.index), data.mass_flags);
                break;
            case BlockSpan::Of::spring:
                // The index is tested first because a span without one must not index the table.
                tie(Subject::spring, span.index == none ? none : shown_spring[span.index], data.spring_flags);
                break;
            case BlockSpan::Of::triangle:
                tie(Subject::triangle, span.index == none ? none : shown_triangle[span.index], data.triangle_flags);
                break;
            }
        }
        // Only the list leaves out lines that are not shown; their items have been flagged above
        // all the same.
        if (line.shown) {
            data.problems.push_back(std::move(problem));
        }
    }

    // Everything shown goes into a single body, whose counts come from the flags, one entry an
    // item.
    view::Body body;
    body.name = doc.first_template_name.empty() ? document_name : doc.first_template_name;
    body.mass_count = static_cast<std::uint32_t>(data.mass_flags.size());
    body.triangle_count = static_cast<std::uint32_t>(data.triangle_flags.size());
    body.spring_count = static_cast<std::uint32_t>(data.spring_flags.size());
    data.bodies.push_back(body);
    data.summary = summary_lines(result, document_name, problems);
    return data;
}

}  // namespace check
