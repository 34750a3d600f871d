#include "check/verify/basis.hpp"

#include <cmath>
#include <string>

#include "check/verify/name_suffix.hpp"

namespace check {

namespace {

// A constant vector looked up by name, known only when its value is.
struct NamedVector {
    bool known = false;
    Vec3 v{};
    Line line = 0;
};

NamedVector vector_constant(const Model& model, const std::string& name)
{
    NamedVector found;
    const NameTable& table = model.names[Kind::constant_vector];
    const auto id = table.find(name);
    if (!id || !table.defined(*id)) {
        return found;
    }
    const Cell& cell = model.vector_constants[*id];
    found.line = cell.line != 0 ? cell.line : table.def_line(*id);
    found.known = cell.settled && cell.value.state == State::known;
    found.v = cell.value.v;
    return found;
}

double norm(Vec3 v)
{
    return std::sqrt(dot(v, v));
}

// The axes must span a plane: neither zero, and not parallel.
void check_axes(const Model& model, const std::string& prefix, Diagnostics& diagnostics)
{
    const std::string x_name = prefix + " x axis", y_name = prefix + " y axis";
    const NamedVector x = vector_constant(model, x_name), y = vector_constant(model, y_name);
    if (!x.known || !y.known) {
        return;
    }
    const double nx = norm(x.v), ny = norm(y.v);
    if (nx == 0.0) {
        diagnostics.error(x.line, "the x axis " + quoted(x_name) + " is a zero vector", constant_subject(x.line));
    }
    if (ny == 0.0) {
        diagnostics.error(y.line, "the y axis " + quoted(y_name) + " is a zero vector", constant_subject(y.line));
    } else if (nx != 0.0 && norm(cross(x.v, y.v)) <= 1e-9 * nx * ny) {
        diagnostics.error(
            y.line,
            "the y axis " + quoted(y_name) + " is parallel to the x axis " + quoted(x_name) + ": they span no plane",
            constant_subject(y.line));
    }
}

// The unit vectors must be orthonormal, and then right-handed.
void check_units(const Model& model, const std::string& prefix, Diagnostics& diagnostics)
{
    const std::string x_name = prefix + " x unit", y_name = prefix + " y unit", z_name = prefix + " z unit";
    const NamedVector xu = vector_constant(model, x_name), yu = vector_constant(model, y_name),
                      zu = vector_constant(model, z_name);
    if (!xu.known || !yu.known || !zu.known) {
        return;
    }
    const double tolerance = 1e-9;
    const bool unit = std::fabs(norm(xu.v) - 1.0) <= tolerance && std::fabs(norm(yu.v) - 1.0) <= tolerance &&
                      std::fabs(norm(zu.v) - 1.0) <= tolerance;
    const bool orthogonal = std::fabs(dot(xu.v, yu.v)) <= tolerance && std::fabs(dot(yu.v, zu.v)) <= tolerance &&
                            std::fabs(dot(zu.v, xu.v)) <= tolerance;
    const std::string basis = "the basis " + quoted(x_name) + ", " + quoted(y_name) + ", " + quoted(z_name);
    if (!unit || !orthogonal) {
        diagnostics.error(zu.line, basis + " is not orthonormal", constant_subject(zu.line));
    } else if (!(dot(cross(xu.v, yu.v), zu.v) > 0.0)) {
        diagnostics.error(zu.line, basis + " is left-handed", constant_subject(zu.line));
    }
}

}  // namespace

void check_bases(const Model& model, Diagnostics& diagnostics)
{
    for (const std::string& prefix : defined_prefixes(model.names[Kind::constant_vector], " y axis")) {
        check_axes(model, prefix, diagnostics);
        check_units(model, prefix, diagnostics);
    }
}

}  // namespace check
