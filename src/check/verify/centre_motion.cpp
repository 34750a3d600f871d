#include "check/verify/centre_motion.hpp"

#include <optional>
#include <string>

#include "check/front_end.hpp"
#include "check/verify/name_suffix.hpp"
#include "check/verify/vertex_place.hpp"
#include "language/name_forms.hpp"

namespace check {

namespace {

std::optional<Vec3> known_vector(const Model& model, const std::string& name)
{
    const NameTable& vectors = model.names[Kind::constant_vector];
    const auto id = vectors.find(name);
    if (!id || !vectors.defined(*id)) {
        return std::nullopt;
    }
    const Cell& cell = model.vector_constants[*id];
    if (!cell.known()) {
        return std::nullopt;
    }
    return cell.value.v;
}

bool is_zero(Vec3 v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

}  // namespace

void check_centre_motion(const Model& model, Diagnostics& diagnostics)
{
    const NameTable& objects = model.names[Kind::object];
    for (const std::string& prefix :
         defined_prefixes(model.names[Kind::constant_vector], name_forms::angular_velocity)) {
        const auto centre = objects.find(name_forms::named(prefix, name_forms::centre));
        if (!centre || !objects.defined(*centre) || model.masses[*centre].has_velocity) {
            continue;
        }
        const std::string velocity_name = name_forms::named(prefix, name_forms::velocity);
        const std::string spin_name = name_forms::named(prefix, name_forms::angular_velocity);
        const auto velocity = known_vector(model, velocity_name);
        const auto spin = known_vector(model, spin_name);
        const auto pivot = known_vector(model, name_forms::named(prefix, name_forms::pivot));
        const Vec3* at = known_position(model, *centre);
        std::string cause;
        if (velocity && !is_zero(*velocity)) {
            cause = "the velocity " + quoted(velocity_name) + " is not zero";
        } else if (spin && !is_zero(*spin) && pivot && at != nullptr && !is_zero(*pivot - *at)) {
            cause = "the angular velocity " + quoted(spin_name) + " is not zero and the pivot is not the centre";
        }
        if (!cause.empty()) {
            diagnostics.report<Diag::centre_left_behind>(
                model.masses[*centre].line, quoted(objects.name(*centre)), cause);
        }
    }
}

}  // namespace check
