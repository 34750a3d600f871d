#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/pair_map.hpp"
#include "check/model/spring_table.hpp"
#include "check/model/value.hpp"
#include "language/block_vector.hpp"
#include "language/names.hpp"
#include "language/vocabulary.hpp"

namespace check {

// A value the document defines, settled once its definition and whatever
// that refers to have been read.
struct Cell {
    Value value{};
    Line line = 0;         // of its defining expression; 0 while undefined
    bool settled = false;  // value is final

    // Settled and evaluated.
    bool known() const { return settled && value.state == State::known; }
};

// A mass: its position as three doubles, known once settled with a value
// (a position that could not be evaluated is settled failed).
struct Mass {
    Vec3 position{};
    Line line = 0;     // of its block
    Id templ = no_id;  // its template object
    State state = State::failed;
    bool settled = false;
    bool has_velocity = false;

    bool known() const { return settled && state == State::known; }
};

struct VariableVector {
    Id follows = no_id;  // the object whose position it takes
    Id centre = no_id;   // the object it subtracts, if any
};

struct Vertex {
    Id variable_vector = no_id;
};

struct Triangle {
    struct Depend {
        Id a = no_id, b = no_id;  // the two objects it names
    };
    // A depend line's distance from the triangle's line, or far_offset when
    // it is farther: then Model::far_depend_lines has it.
    static constexpr std::uint8_t far_offset = 0xff;

    Line line = 0;
    Id vertex[3] = {no_id, no_id, no_id};
    Depend depend[3];
    std::uint8_t depend_offset[3] = {0, 0, 0};
    std::uint8_t depend_count = 0;  // at most three are kept
};

// The lines of the connections, kept as small steps from one to the next,
// with a full line every so often: two bytes a spring instead of eight.
class LineLog {
public:
    void push(Line line);
    Line at(std::uint64_t ordinal) const;
    std::uint64_t size() const { return count_; }

private:
    static constexpr std::uint64_t stride = 256;
    std::vector<Line> marks_;                          // every stride-th line
    std::vector<std::uint16_t> steps_;                 // from the previous line, or 0xffff: see far_
    std::vector<std::pair<std::uint64_t, Line>> far_;  // lines too far from their predecessor
    Line last_ = 0;
    std::uint64_t count_ = 0;
};

// The rest length of a spring whose length is not the distance of its two
// ends at the start; NaN where it is not known.
struct RestLength {
    std::uint32_t spring = 0;  // its ordinal
    double length = 0.0;
};

struct LengthStats {
    std::uint64_t measured = 0;
    std::uint64_t unknown = 0;  // lengths that could not be evaluated
    double least = 0.0, greatest = 0.0, sum = 0.0;
    void add(double length);
};

// Where the expressions use a field of a template: the first line and how many.
struct FieldUse {
    Line first = 0;
    std::uint64_t count = 0;
};

struct ObjectTemplate {
    std::array<Cell, template_field_count> field{};  // a field not given is settled failed, with no line
    std::array<FieldUse, template_field_count> uses{};

    bool gives(std::size_t f) const { return field[f].line != 0; }
};

struct ConnectionTemplate {
    std::array<Cell, spring_field_count> field{};
};

// The numeric fields an object gives for itself, each standing for that
// object in place of its template's. A field not given stays unsettled.
struct OwnObjectFields {
    Id object = no_id;
    std::array<Cell, template_field_count> field{};
};

// Likewise for a connection, by the ordinal of the spring it stands for.
// Its name is kept for the messages: a spring named in the generator's way
// keeps none elsewhere.
struct OwnSpringFields {
    std::uint32_t spring = 0;
    std::string name;
    std::array<Cell, spring_field_count> field{};
};

struct Camera {
    bool present = false;
    Line line = 0;
    Cell window[2];
    Cell mount, lookat;
};

struct Settings {
    std::array<Cell, setting_count> value{};
    // Each setting given again after its first, in document order.
    std::array<std::deque<Cell>, setting_count> repeated{};
};

// The lines whose expressions name one constant, kept only when asked
// for (the page lists them): its first kept_lines lines in document order,
// each once, and how many lines name it in all.
struct ConstantUses {
    static constexpr std::size_t kept_lines = 1000;
    std::vector<Line> lines;
    std::uint64_t count = 0;
    Line last = 0;
};

// A reference that named nothing yet when it was read.
struct PendingRef {
    Kind kind;
    Id id;
    Line line;
};

// Everything the reader keeps of a document: names, one small record per
// mass, spring, variable vector, vertex and triangle, and the values of
// the definitions. Expressions are not kept once their value is settled.
struct Model {
    Names names;

    std::vector<Cell> vector_constants;  // by constant vector id
    std::vector<Cell> real_constants;    // by constant real id
    std::vector<ObjectTemplate> object_templates;
    std::vector<ConnectionTemplate> connection_templates;
    // The few objects and springs that give fields of their own.
    std::vector<OwnObjectFields> own_objects;
    std::unordered_map<Id, std::uint32_t> own_object_index;  // by object id
    std::vector<OwnSpringFields> own_springs;
    std::unordered_map<std::uint32_t, std::uint32_t> own_spring_index;  // by spring ordinal
    // The records that grow with the body are kept in blocks, which grow
    // without the spare half a doubling vector carries.
    BlockVector<Mass> masses;  // by object id
    // The known velocities of the masses that start moving, by object id:
    // a body at rest keeps none.
    std::unordered_map<Id, Vec3> velocities;
    BlockVector<VariableVector> variable_vectors;
    BlockVector<Vertex> vertices;
    // The triangles of three vertices, by index in document order: the
    // vertices of every one, and the whole records of those kept: every one
    // when `keep_triangles` (an export draws them), else those from
    // `triangles_from` on, which the surface checks could not take as they
    // arrived (see `triangle_arrives`).
    BlockVector<std::array<Id, 3>> corners;
    BlockVector<Triangle> triangles;
    std::uint64_t triangles_from = 0;
    bool keep_triangles = true;
    // Told of each triangle as it is added, with its depend lines' lines and
    // its index: gives true when it has checked it, which then keeps no
    // record. Once it gives false, every later triangle is kept.
    std::function<bool(const Triangle&, const Line*, std::uint32_t)> triangle_arrives;
    std::unordered_map<std::uint64_t, Line> far_depend_lines;  // by triangle index * 3 + depend

    SpringTable springs;  // by unordered pair of object ids, and by ordinal
    // The template of each spring, as runs: (first ordinal, template).
    std::vector<std::pair<std::uint32_t, Id>> spring_template_runs;
    LineLog connection_lines;  // of the connect fields, by ordinal
    LengthStats lengths;
    // The rest lengths of the springs whose length is anything but
    // |object{a}.position - object{b}.position| of their own two ends (a
    // number of its own, a scaled distance...), in the order they settle.
    // A spring not listed starts at its rest length.
    std::vector<RestLength> rest_lengths;

    Settings settings;
    Camera camera;
    std::vector<PendingRef> pending;
    // By kind and id: the names some reference uses, for the messages that
    // point at a definition nothing uses.
    std::array<std::vector<bool>, kind_count> referenced{};
    void note_reference(Kind kind, Id id)
    {
        std::vector<bool>& used = referenced[static_cast<std::size_t>(kind)];
        if (used.size() <= id) {
            used.resize(static_cast<std::size_t>(id) + 1);
        }
        used[id] = true;
    }
    // The uses of each real and vector constant, by id; kept only when
    // keep_constant_uses, else nothing is noted.
    bool keep_constant_uses = false;
    std::vector<ConstantUses> real_constant_uses, vector_constant_uses;
    // Notes that the expression on `line` names a constant; the reader reads
    // in document order, so a line comes after the lines before it.
    void note_constant_use(Kind kind, Id id, Line line)
    {
        if (!keep_constant_uses || (kind != Kind::constant_real && kind != Kind::constant_vector)) {
            return;
        }
        std::vector<ConstantUses>& all = kind == Kind::constant_real ? real_constant_uses : vector_constant_uses;
        if (all.size() <= id) {
            all.resize(static_cast<std::size_t>(id) + 1);
        }
        ConstantUses& uses = all[id];
        if (uses.count != 0 && uses.last == line) {
            return;
        }
        uses.last = line;
        ++uses.count;
        if (uses.lines.size() < ConstantUses::kept_lines) {
            uses.lines.push_back(line);
        }
    }
    // The uses of a constant, or null when none was noted.
    const ConstantUses* constant_uses(Kind kind, Id id) const
    {
        const std::vector<ConstantUses>& all = kind == Kind::constant_real ? real_constant_uses : vector_constant_uses;
        return id < all.size() && all[id].count != 0 ? &all[id] : nullptr;
    }
    bool is_referenced(Kind kind, Id id) const
    {
        const std::vector<bool>& used = referenced[static_cast<std::size_t>(kind)];
        return id < used.size() && used[id];
    }

    std::uint64_t object_count = 0;  // blocks, named or not
    std::uint64_t connection_count = 0;
    std::uint64_t vertex_count = 0;
    std::uint64_t variable_vector_count = 0;
    std::uint64_t triangle_count = 0;
    std::string first_template_name;
    bool have_template_name = false;
    Line last_line = 1;

    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Interns a name and grows the per-id records of its kind to match.
    Id intern(Kind kind, std::string_view name);
    // Likewise for a generated name of a body the bodies hold, by its parts.
    Id intern_parts(Kind kind, std::uint32_t body, const NameParts& parts)
    {
        const Id id = names[kind].intern_parts(
            body, parts, [&] { return generated_name(kind, names.bodies.prefix(body), parts.form, parts.i, parts.j); });
        grow(kind, id);
        return id;
    }
    Cell* cell(Kind kind, Id id);  // the value cell of a constant, or null
    // Adds a triangle of three vertices, with the lines of its first
    // depend_count depend lines; gives its index.
    std::uint32_t add_triangle(const Triangle& triangle, const Line* depend_lines);
    // The record of a kept triangle, by its index.
    const Triangle& triangle(std::uint64_t index) const { return triangles[index - triangles_from]; }
    std::uint64_t triangle_count_kept() const { return triangles_from + triangles.size(); }
    Line depend_line(std::uint32_t index, int depend) const;
    Id spring_template(std::uint32_t ordinal) const;
    void add_spring_template(std::uint32_t ordinal, Id templ);

    // The record of an object's or a spring's own fields, made the first
    // time it is asked for.
    std::uint32_t own_object_fields(Id object);
    std::uint32_t own_spring_fields(std::uint32_t spring, std::string_view name);
    // Grows the per-id records of a kind to hold `id`.
    void grow(Kind kind, Id id);
    // The value that stands for a field of an object or a spring: its own
    // when it gives one, else its template's; null when it has neither.
    const Cell* object_field(Id object, TemplateField field) const;
    const Cell* spring_field(std::uint32_t spring, SpringField field) const;
};

}  // namespace check
