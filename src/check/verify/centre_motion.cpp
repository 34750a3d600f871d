/*
 * Warns when a body's centre object has no velocity field although the rigid motion would move it.
 * For each prefix with an angular velocity it finds the centre object, works out the body's
 * velocity at that point and compares it with the rounding expected of the sum. Prefixes for which
 * the velocity, the spin, the pivot or the centre's position is not known are passed over.
 */
#include "check/verify/centre_motion.hpp"

#include <optional>
#include <string>

#include "check/front_end.hpp"
#include "check/verify/name_suffix.hpp"
#include "check/verify/vertex_place.hpp"
#include "language/name_forms.hpp"

namespace check {

namespace {

// Gives nothing alike for a name not found, one not defined and one whose value is not known.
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
        // A centre with a velocity field of its own is left alone, whatever that velocity is.
        if (!centre || !objects.defined(*centre) || model.masses[*centre].has_velocity) {
            continue;
        }
        const std::string velocity_name = name_forms::named(prefix, name_forms::velocity);
        const std::string spin_name = name_forms::named(prefix, name_forms::angular_velocity);
        const auto velocity = known_vector(model, velocity_name);
        const auto spin = known_vector(model, spin_name);
        const auto pivot = known_vector(model, name_forms::named(prefix, name_forms::pivot));
        const Vec3* at = known_position(model, *centre);
        if (!velocity || !spin || !pivot || at == nullptr) {
            continue;  // what is not known has been reported
        }
        // The body moves as a rigid body: at the centre, at v + w x (c - p).
        const Vec3 arm = *at - *pivot, turn = cross(*spin, arm), moving = *velocity + turn;
        // Below this, what is left is the rounding of the sum.
        const double scale = length_of(*velocity) + length_of(*spin) * length_of(arm);
        // The limit grows with the terms, since large ones that cancel leave a larger remainder.
        // With v = (0, -2, 0), w = (0, 0, 1) and an arm of (2, 0, 0), the turn is (0, 2, 0), the
        // sum is zero and the limit is 4e-12, so nothing is reported. A body at rest gives 0 > 0
        // and is skipped too, which is why the comparison must stay strict.
        if (!(length_of(moving) > 1e-12 * scale)) {
            continue;
        }
        std::string cause;
        // The turn vanishes when there is no spin, when the pivot is the centre or when the arm
        // lies along the spin axis. What moves the centre is then the velocity alone.
        if (is_zero(turn)) {
            cause = "the velocity " + quoted(velocity_name) + " is not zero";
        } else if (is_zero(*velocity)) {
            // A turn that is not zero needs both a spin and an arm, so the wording can name the
            // two.
            cause = "the angular velocity " + quoted(spin_name) + " is not zero and the pivot is not the centre";
        } else {
            cause = "the velocity " + quoted(velocity_name) + " and the turn of the angular velocity " +
                    quoted(spin_name) + " about the pivot do not cancel there";
        }
        cause += ": the body moves at vector { " + brief(moving.x) + ", " + brief(moving.y) + ", " + brief(moving.z) +
                 " } at the centre";
        diagnostics.report<Diag::centre_left_behind>(model.masses[*centre].line, quoted(objects.name(*centre)), cause);
    }
}

}  // namespace check
