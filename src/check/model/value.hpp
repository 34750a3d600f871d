#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace check {

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double s, Vec3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}
inline double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// |a|, formed from a scaled copy so that the squares neither overflow nor
// underflow while the length itself is representable.
inline double length_of(Vec3 a)
{
    const double scale = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        return scale;  // zero, infinite or not a number
    }
    const Vec3 unit{a.x / scale, a.y / scale, a.z / scale};
    return scale * std::sqrt(dot(unit, unit));
}
inline Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The static type of an expression. `error` marks a subexpression already
// reported as ill-typed, so no second message follows from it.
enum class Type : std::uint8_t { real, vector, truth, error };

const char* type_name(Type type);

// How much is known of a value:
// known: evaluated; opaque: well typed but its meaning belongs to the
// simulator (a real added to a vector); failed: could not be evaluated, and
// the cause has been reported.
enum class State : std::uint8_t { known, opaque, failed };

struct Value {
    State state = State::failed;
    Type type = Type::error;
    Vec3 v{};  // a real is held in v.x
};

}  // namespace check
