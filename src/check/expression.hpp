#pragma once

#include <cstdint>
#include <vector>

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
// the cause has been reported; pending: refers to something the reader has
// not met yet, to be tried again at the end of the document.
enum class State : std::uint8_t { known, opaque, failed, pending };

struct Value {
    State state = State::failed;
    Type type = Type::error;
    Vec3 v{};  // a real is held in v.x
};

// The templates' numeric fields that expressions may select.
enum class TemplateField : std::uint8_t { mass, radius, damp, k, tolerance };

enum class NodeKind : std::uint8_t {
    number,
    truth,
    vector_literal,   // a, b, c
    constant_vector,  // ref into the constant vector names
    constant_real,    // ref into the constant real names
    object_position,  // ref into the object names, or no_ref for object{this}
    template_field,   // ref into the object template names, field
    negate,           // a
    add,              // a, b
    subtract,
    multiply,
    divide,
    cross,
    length,  // | a |
    select,  // a, component 0..2
};

inline constexpr std::uint32_t no_ref = 0xffffffffu;

struct Node {
    NodeKind kind = NodeKind::number;
    Type type = Type::error;
    std::uint8_t component = 0;  // select: 0 x, 1 y, 2 z; template_field: TemplateField
    std::uint32_t line = 0;
    std::int32_t a = -1, b = -1, c = -1;
    std::uint32_t ref = no_ref;
    double number = 0.0;
};

// One expression as a flat tree; its root is the last node.
struct Expr {
    std::vector<Node> nodes;
    std::uint32_t line = 0;
    Type type() const { return nodes.empty() ? Type::error : nodes.back().type; }
    std::int32_t root() const { return static_cast<std::int32_t>(nodes.size()) - 1; }
};

}  // namespace check
