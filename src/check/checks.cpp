/*
 * Finishes a document once all of it has been read. Deferred expressions are evaluated first, then
 * references still without a definition are reported, then the axes and unit vectors of each basis
 * are checked, and last that there is a triangle at all. The steps share the document, and
 * problems go to the diagnostics without stopping the later steps.
 */
#include "check/checks.hpp"

#include <cmath>
#include <string>

namespace check {

namespace {

void evaluate_deferred(Document& doc, Evaluator& eval, Diagnostics& diag)
{
    eval.set_final();
    // Results run parallel to the deferred list: results[i] belongs to deferred[i], whatever state
    // its evaluation ends in.
    doc.results.assign(doc.deferred.size(), Value{});
    for (std::size_t i = 0; i < doc.deferred.size(); ++i) {
        // Evaluating one entry may evaluate others on demand; read each
        // entry's fields before that, since nothing is added to the list now.
        const Deferred::Target target = doc.deferred[i].target;
        const std::uint32_t id = doc.deferred[i].id;
        const std::uint32_t line = doc.deferred[i].expr.line;
        Value v;
        switch (target) {
        case Deferred::Target::constant_vector:
            v = eval.constant(Kind::constant_vector, id, line);
            break;
        case Deferred::Target::constant_real:
            v = eval.constant(Kind::constant_real, id, line);
            break;
        case Deferred::Target::position:
            v = eval.position(id, line);
            // The failure is written both to the stored position and to the local copy, so that
            // the positions and the results list agree and later readers find a failed value
            // instead of an opaque one.
            if (v.state == State::opaque) {
                diag.error(line, "the position of object " + quoted(doc.table(Kind::object).name(id)) +
                                     " adds a real to a vector and has no place");
                doc.positions[id].value.state = State::failed;
                v.state = State::failed;
            }
            break;
        case Deferred::Target::template_field:
            v = eval.template_field(id, doc.deferred[i].field, line);
            break;
        case Deferred::Target::velocity:
            v = eval.evaluate(doc.deferred[i].expr, id);
            break;
        case Deferred::Target::spring_length:
            v = eval.evaluate(doc.deferred[i].expr);
            if (v.state == State::known) {
                // Written as a negated comparison so that a NaN is reported too; a test for x <= 0
                // would let it through to the spring lengths.
                if (!(v.v.x > 0.0)) {
                    diag.error(line, "the rest length is not greater than zero");
                } else {
                    doc.spring_lengths.add(v.v.x);
                }
            }
            break;
        case Deferred::Target::other:
            v = eval.evaluate(doc.deferred[i].expr);
            break;
        }
        doc.results[i] = v;
    }
}

void report_unresolved(const Document& doc, Diagnostics& diag)
{
    for (const PendingRef& p : doc.pending) {
        const NameTable& t = doc.table(p.kind);
        if (t.defined(p.id)) {
            continue;
        }
        std::string message = std::string("no ") + kind_name(p.kind) + " named " + quoted(t.name(p.id));
        // Real and vector constants have separate name tables, so a reference of the wrong kind
        // finds nothing in its own. The other table is searched for a hint, and the name must be
        // defined there, since a table can also hold names without a definition.
        if (p.kind == Kind::constant_real || p.kind == Kind::constant_vector) {
            Kind other = p.kind == Kind::constant_real ? Kind::constant_vector : Kind::constant_real;
            auto found = doc.table(other).find(std::string(t.name(p.id)));
            if (found && doc.table(other).defined(*found)) {
                message += std::string(" (there is a ") + kind_name(other) + " of that name)";
            }
        }
        diag.error(p.line, message);
    }
}

// The vector may be used only when known is true; the line stays 0 if the constant is not defined.
struct Named {
    bool known = false;
    Vec3 v{};
    std::uint32_t line = 0;
};

Named vector_constant(const Document& doc, const std::string& name)
{
    Named n;
    auto id = doc.table(Kind::constant_vector).find(name);
    if (!id || !doc.table(Kind::constant_vector).defined(*id)) {
        return n;
    }
    const Cell& c = doc.vector_constants[*id];
    n.line = doc.table(Kind::constant_vector).def_line(*id);
    // A constant whose expression was deferred is reported at the line of that expression instead
    // of the line of its definition.
    if (c.deferred >= 0) {
        n.line = doc.deferred[static_cast<std::size_t>(c.deferred)].expr.line;
    }
    n.known = c.done && c.value.state == State::known;
    n.v = c.value.v;
    return n;
}

double norm(Vec3 v)
{
    return std::sqrt(dot(v, v));
}

// A basis is found by its y axis: the name "egg y axis" gives the prefix "egg", under which the x
// axis and the three units are looked up. Without a defined y axis a prefix is not checked, and a
// test is skipped when a vector it needs has no known value.
void check_bases(const Document& doc, Diagnostics& diag)
{
    const NameTable& t = doc.table(Kind::constant_vector);
    const std::string y_axis = " y axis";
    for (std::uint32_t id = 0; id < t.size(); ++id) {
        std::string_view name = t.name(id);
        if (!t.defined(id) || name.size() < y_axis.size() || name.substr(name.size() - y_axis.size()) != y_axis) {
            continue;
        }
        const std::string prefix(name.substr(0, name.size() - y_axis.size()));
        Named x = vector_constant(doc, prefix + " x axis");
        Named y = vector_constant(doc, std::string(name));
        if (x.known && y.known) {
            // The length of the cross product is nx * ny * sin(angle), so scaling the limit by nx
            // * ny makes it a bound on the sine, whatever the lengths. For (2, 0, 0) and (0, 3, 0)
            // it compares 6 with 6e-9. Opposite directions count as parallel as well. A zero x
            // axis is left out here, or its zero product would be reported a second time as
            // parallel.
            const double nx = norm(x.v), ny = norm(y.v);
            if (nx == 0.0) {
                diag.error(x.line, "the x axis " + quoted(prefix + " x axis") + " is a zero vector");
            }
            if (ny == 0.0) {
                diag.error(y.line, "the y axis " + quoted(std::string(name)) + " is a zero vector");
            } else if (nx != 0.0 && norm(cross(x.v, y.v)) <= 1e-9 * nx * ny) {
                diag.error(y.line, "the y axis " + quoted(std::string(name)) + " is parallel to the x axis " +
                                       quoted(prefix + " x axis") + ": they span no plane");
            }
        }
        Named xu = vector_constant(doc, prefix + " x unit");
        Named yu = vector_constant(doc, prefix + " y unit");
        Named zu = vector_constant(doc, prefix + " z unit");
        if (xu.known && yu.known && zu.known) {
            const double tol = 1e-9;
            const bool unit = std::fabs(norm(xu.v) - 1.0) <= tol && std::fabs(norm(yu.v) - 1.0) <= tol &&
                              std::fabs(norm(zu.v) - 1.0) <= tol;
            const bool orthogonal = std::fabs(dot(xu.v, yu.v)) <= tol && std::fabs(dot(yu.v, zu.v)) <= tol &&
                                    std::fabs(dot(zu.v, xu.v)) <= tol;
            // The triple product is about 1 for a right-handed orthonormal basis and about -1 for
            // a left-handed one: x, y and (0, 0, 1) give 1, and with (0, 0, -1) they give -1.
            // Handedness is reported only for a basis that passed the orthonormal test, so a basis
            // gets at most one of the two errors.
            const bool right = dot(cross(xu.v, yu.v), zu.v) > 0.0;
            if (!unit || !orthogonal) {
                diag.error(zu.line, "the basis " + quoted(prefix + " x unit") + ", " + quoted(prefix + " y unit") +
                                        ", " + quoted(prefix + " z unit") + " is not orthonormal");
            } else if (!right) {
                diag.error(zu.line, "the basis " + quoted(prefix + " x unit") + ", " + quoted(prefix + " y unit") +
                                        ", " + quoted(prefix + " z unit") + " is left-handed");
            }
        }
    }
}

}  // namespace

void finish_document(Document& document, Evaluator& evaluator, Diagnostics& diagnostics)
{
    // Evaluation comes first because check_bases uses only constants whose cells are done and
    // known; run earlier, it would skip those still waiting.
    evaluate_deferred(document, evaluator, diagnostics);
    report_unresolved(document, diagnostics);
    check_bases(document, diagnostics);
    if (document.triangle_blocks == 0) {
        diagnostics.error(document.last_line, "the document has no triangles: the body has no surface");
    }
}

}  // namespace check
