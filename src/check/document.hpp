#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/expression.hpp"
#include "check/name_table.hpp"
#include "check/pair_map.hpp"

namespace check {

// The kinds of named items, each with its own table.
enum class Kind : std::uint8_t {
    constant_vector,
    constant_real,
    template_object,
    template_connection,
    template_triangle,
    object,
    connection,
    variable_vector,
    vertex,
    camera,
};
inline constexpr int kind_count = 10;

const char* kind_name(Kind kind);

// A value whose expression may have to wait for the end of the document.
struct Cell {
    Value value{};
    std::int32_t deferred = -1;  // index into Document::deferred, or -1
    bool done = false;           // value is final
    bool evaluating = false;     // guards against a definition using itself
};

struct VariableVector {
    std::uint32_t follows = no_ref;  // the object whose position it takes
    std::uint32_t centre = no_ref;   // the object it subtracts
};

struct Vertex {
    std::uint32_t variable_vector = no_ref;
};

struct Triangle {
    std::uint32_t line = 0;
    std::uint32_t vertex[3] = {no_ref, no_ref, no_ref};
    std::uint32_t vertex_count = 0;
    std::uint32_t depend[3][2] = {{no_ref, no_ref}, {no_ref, no_ref}, {no_ref, no_ref}};
    std::uint32_t depend_line[3] = {0, 0, 0};
    std::uint32_t depend_count = 0;
};

// A reference that named nothing yet when it was read.
struct PendingRef {
    Kind kind;
    std::uint32_t id;
    std::uint32_t line;
};

// An expression kept for the end of the document because it referred to
// something not yet read.
struct Deferred {
    enum class Target : std::uint8_t {
        constant_vector,  // id: the constant; its cell is evaluated on demand
        constant_real,
        position,        // id: the object
        template_field,  // id: the template, field: which field
        velocity,        // id: the object
        spring_length,
        other,  // settings, template flags, camera fields
    };
    Target target = Target::other;
    std::uint32_t id = no_ref;  // the object of a position or velocity
    std::uint8_t field = 0;
    Type expected = Type::error;
    Expr expr;
};

struct Camera {
    bool present = false;
    std::uint32_t line = 0;
    // Indices into Document::deferred; their values are in Document::results.
    std::int32_t window[2] = {-1, -1};
    std::int32_t mount = -1;
    std::int32_t lookat = -1;
};

// A spring as its connection block joins it: the two objects and the
// connection's name (no_ref when it has none or repeats another's).
struct Spring {
    std::uint32_t ends[2] = {no_ref, no_ref};
    std::uint32_t name = no_ref;
};

// The lines a block spans, head to closing brace, and what it defines: a
// constant or object id, an index into Document::springs or ::triangles,
// or no_ref when the block defined nothing. Kept in document order, so
// sorted by `first`.
struct BlockSpan {
    enum class Of : std::uint8_t { constant, object, spring, triangle };
    std::uint32_t first = 0, last = 0;
    std::uint32_t index = no_ref;
    Of of = Of::constant;
};

struct SpringStats {
    std::uint64_t measured = 0;
    double least = 0.0;
    double greatest = 0.0;
    double sum = 0.0;
    void add(double length);
};

// Everything the reader keeps: names, one small record per mass, spring
// pair, variable vector, vertex and triangle, and the few expressions of the
// definitions. The per-mass expressions are evaluated as they are read and
// only their values are kept.
struct Document {
    NameTable tables[kind_count];
    NameTable& table(Kind kind) { return tables[static_cast<int>(kind)]; }
    const NameTable& table(Kind kind) const { return tables[static_cast<int>(kind)]; }

    std::vector<Cell> vector_constants;  // by constant vector id
    std::vector<Cell> real_constants;    // by constant real id
    // Numeric fields of each object template, by id.
    std::vector<std::array<Cell, 5>> template_fields;
    std::vector<Cell> positions;  // by object id
    std::vector<VariableVector> variable_vectors;
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;

    // Unordered mass pair -> line of its spring.
    PairMap<std::uint32_t> spring_pairs;
    SpringStats spring_lengths;
    // Kept only with keep_view_records, for the interactive page.
    bool keep_view_records = false;
    std::vector<Spring> springs;   // in document order, those joining two distinct objects
    std::vector<BlockSpan> spans;  // of the constant, object, connection and triangle blocks

    std::vector<PendingRef> pending;
    // Expressions kept for later: every constant's, and the others that
    // referred to names not yet read. Evaluated in order at the end.
    std::vector<Deferred> deferred;
    std::vector<Value> results;  // by deferred index, filled at the end

    Camera camera;

    std::uint64_t object_count = 0;
    std::uint64_t connection_count = 0;
    std::uint64_t vertex_count = 0;
    std::uint64_t variable_vector_count = 0;
    std::uint64_t triangle_blocks = 0;
    std::string first_template_name;
    bool have_template_name = false;
    std::uint32_t last_line = 1;

    // Interns a name and grows the per-id records of its kind to match.
    std::uint32_t intern(Kind kind, std::string_view name);
};

}  // namespace check
