/*
 * Finds the ellipsoids whose named constants turn the body inside out, through left-handed unit
 * vectors or an odd number of negative semi-axes. For each prefix with a y axis vector,
 * check_bases runs both tests and collects the prefix if either finds a reversal. The constants
 * are looked up by name, and a test that lacks one of them reports nothing and counts as no
 * reversal.
 */
#include "check/verify/basis.hpp"

#include <cmath>
#include <string>

#include "check/verify/name_suffix.hpp"
#include "language/name_forms.hpp"

namespace check {

namespace {

// A constant looked up by name, known only when its value is (a real
// in v.x).
struct NamedVector {
    bool known = false;
    Vec3 v{};
    Line line = 0;
};

NamedVector named_constant(const Model& model, Kind kind, const std::string& name)
{
    NamedVector found;
    const NameTable& table = model.names[kind];
    const auto id = table.find(name);
    if (!id || !table.defined(*id)) {
        return found;
    }
    // The same id indexes the name table and the cells of its kind, so the table and the vector
    // must be chosen by the same kind.
    const Cell& cell = kind == Kind::constant_vector ? model.vector_constants[*id] : model.real_constants[*id];
    found.line = cell.line != 0 ? cell.line : table.def_line(*id);
    found.known = cell.known();
    found.v = cell.value.v;
    return found;
}

NamedVector vector_constant(const Model& model, const std::string& name)
{
    return named_constant(model, Kind::constant_vector, name);
}

double norm(Vec3 v)
{
    return std::sqrt(dot(v, v));
}

// An odd number of negative semi-axes mirrors the body: its surface faces
// inward. Reported at the first negative one's line.
bool check_semi_axes(const Model& model, const std::string& prefix, Diagnostics& diagnostics)
{
    const auto& names = name_forms::semi_axes;
    NamedVector semi[3];
    int negative = 0;
    int first = -1;
    for (int k = 0; k < 3; ++k) {
        semi[k] = named_constant(model, Kind::constant_real, name_forms::named(prefix, names[k]));
        if (!semi[k].known) {
            return false;
        }
        if (semi[k].v.x < 0.0) {
            ++negative;
            // Keeps the index of the first negative semi-axis, which is the one reported.
            first = first < 0 ? k : first;
        }
    }
    // Two reflections cancel: -2, -3, 4 passes, while -2, 3, 4 and -2, -3, -4 are reported.
    if (negative % 2 == 0) {
        return false;
    }
    const std::string name = name_forms::named(prefix, names[first]);
    // The count here is 1 or 3, so when it is not 1 the other two are negative as well.
    diagnostics.report<Diag::semi_axes_negative>(
        constant_subject(semi[first].line), semi[first].line, name_forms::word_of(names[first]), quoted(name),
        brief(semi[first].v.x), negative == 1 ? "" : ", and so are the other two semi-axes");
    return true;
}

// The unit vectors must be orthonormal, and then right-handed.
// Gives true when the basis is left-handed, which turns the body inside out.
bool check_units(const Model& model, const std::string& prefix, Diagnostics& diagnostics)
{
    const std::string x_name = name_forms::named(prefix, name_forms::x_unit),
                      y_name = name_forms::named(prefix, name_forms::y_unit),
                      z_name = name_forms::named(prefix, name_forms::z_unit);
    const NamedVector xu = vector_constant(model, x_name), yu = vector_constant(model, y_name),
                      zu = vector_constant(model, z_name);
    if (!xu.known || !yu.known || !zu.known) {
        return false;
    }
    // An absolute tolerance, used for lengths and dot products alike: a length of 1.0000000005
    // passes, one of 1.00000001 does not.
    const double tolerance = 1e-9;
    const bool unit = std::fabs(norm(xu.v) - 1.0) <= tolerance && std::fabs(norm(yu.v) - 1.0) <= tolerance &&
                      std::fabs(norm(zu.v) - 1.0) <= tolerance;
    const bool orthogonal = std::fabs(dot(xu.v, yu.v)) <= tolerance && std::fabs(dot(yu.v, zu.v)) <= tolerance &&
                            std::fabs(dot(zu.v, xu.v)) <= tolerance;
    if (!unit || !orthogonal) {
        // Handedness is not judged for such a basis, and the result stays false.
        diagnostics.report<Diag::basis_not_orthonormal>(
            constant_subject(zu.line), zu.line, quoted(x_name), quoted(y_name), quoted(z_name));
    } else if (!(dot(cross(xu.v, yu.v), zu.v) > 0.0)) {
        // For an orthonormal basis the triple product is 1 or -1 up to rounding. With x = (1, 0,
        // 0), y = (0, 1, 0) and z = (0, 0, -1) it is -1, so the basis is left-handed.
        diagnostics.report<Diag::basis_left_handed>(
            constant_subject(zu.line), zu.line, quoted(x_name), quoted(y_name), quoted(z_name));
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> check_bases(const Model& model, Diagnostics& diagnostics)
{
    std::vector<std::string> turned;
    for (const std::string& prefix : defined_prefixes(model.names[Kind::constant_vector], name_forms::y_axis)) {
        const bool left_handed = check_units(model, prefix, diagnostics);
        // The semi-axes are tested on the left of the ||, after the units, so short-circuiting
        // skips neither test's report. A prefix enters the list once even when both find a
        // reversal.
        if (check_semi_axes(model, prefix, diagnostics) || left_handed) {
            turned.push_back(prefix);
        }
    }
    return turned;
}

}  // namespace check
