/*
 * Reads the blocks of a generated body in one step when their text fits one of five patterns, so
 * that only the numbers and name tails, the holes, differ from block to block. read() finds the
 * Fixed kept for the block's stencil, has make_ready() fill it with what the blocks of that
 * stencil share, then hands the holes to the handler for the pattern. A handler tests what could
 * stop it before it counts, defines or stores anything; on false, at most references have been
 * noted and the block can still be read token by token. Blocks must follow the ones they refer to,
 * since a name not yet defined makes the handler decline.
 */
#include "check/read/whole_blocks.hpp"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/name_forms.hpp"

namespace check {

namespace {

namespace forms = language::name_forms;

// The values index pattern_texts() and, as the list is built in the same order, are compared with
// the pattern number of a stencil. A new pattern needs a larger vector there and a case in both
// make_ready() and read().
enum Pattern : std::size_t {
    object_pattern,
    connection_pattern,
    variable_vector_pattern,
    vertex_pattern,
    triangle_pattern
};

// A quoted name of the body: '$' for its prefix, then the form's text.
std::string quoted_form(std::string_view form)
{
    // The form may be empty: quoted_form("") gives "$" in quotes, the bare prefix, which the
    // patterns use for the body's template.
    return "\"$" + std::string(form) + "\"";
}

// The tail of a generated name after the body's prefix and a space.
const std::string node = quoted_form(" @");

// Writes one component of the offset from the body's centre as three products. Its NUMBER holes
// come in the order width, height, depth, which object() relies on when it indexes them.
std::string position_component(char c)
{
    // The conversion to std::string is needed: "." + c on plain literals would move a pointer
    // instead of joining text.
    const std::string component = std::string(".") + c;
    return "constant real{" + quoted_form(forms::width) + "} * NUMBER * constant vector{" + quoted_form(forms::x_unit) +
           "}" + component + " + constant real{" + quoted_form(forms::height) + "} * NUMBER * constant vector{" +
           quoted_form(forms::y_unit) + "}" + component + " + constant real{" + quoted_form(forms::depth) +
           "} * NUMBER * constant vector{" + quoted_form(forms::z_unit) + "}" + component;
}

// The order of NUMBER and @ in each text sets the hole numbers the handlers use, so changing a
// text means changing its handler too.
std::vector<std::string> pattern_texts()
{
    // One entry for each Pattern value.
    std::vector<std::string> texts(5);
    // Three components of three numbers fill holes 0 to 8, and the object's own name is hole 9.
    // The names under constant and template hold no @ and so take no hole.
    texts[object_pattern] = "object { template { " + quoted_form("") + " } position { constant vector{" +
                            quoted_form(forms::position) + "} + vector { " + position_component('x') + ", " +
                            position_component('y') + ", " + position_component('z') +
                            " } } velocity { constant vector{" + quoted_form(forms::velocity) + "} + constant vector{" +
                            quoted_form(forms::angular_velocity) + "} x ( object{this}.position - constant vector{" +
                            quoted_form(forms::pivot) + "} ) } name { " + node + " } }";
    // Six holes: 0 and 1 are the ends under connect, 2 and 3 the ends in the length, 4 and 5 the
    // two halves of the name. The pattern cannot demand that they agree, so connection() compares
    // them.
    texts[connection_pattern] = "connection { template { " + quoted_form("") + " } connect { " + node + ", " + node +
                                " } length { | object{" + node + "}.position - object{" + node +
                                "}.position | } name { " + quoted_form(" @" + std::string(forms::arrow) + "@") + " } }";
    // Two holes, the followed object and the vector's own name; the centre and the template are
    // fixed by the prefix.
    texts[variable_vector_pattern] = "variable vector { function { ( ( object{" + node + "}.position - object{" +
                                     quoted_form(forms::centre) + "}.position ) + ( template object{" +
                                     quoted_form("") + "}.radius ) ) + object{" + quoted_form(forms::centre) +
                                     "}.position } name { " + node + " } }";
    const std::string vertex_name = quoted_form(std::string(forms::vertex) + "@");
    texts[vertex_pattern] = "vertex { mount { variable vector{" + node + "} } name { " + vertex_name + " } }";
    std::string depend;
    for (int k = 0; k < 3; ++k) {
        depend.append(" depend { connection{ object{").append(node).append("}, object{").append(node).append("} } }");
    }
    // Holes 0 to 2 are the vertices, and holes 3 to 8 are the object pairs of the three depend
    // entries.
    texts[triangle_pattern] = "triangle { template { " + quoted_form(forms::triangle) + " } mount { vertex{" +
                              vertex_name + "}, vertex{" + vertex_name + "}, vertex{" + vertex_name + "} }" + depend +
                              " }";
    return texts;
}

// Lookups and interning both build their key here, so a hole leads to the same name in either.
NameParts parts_of(const StencilHole& hole)
{
    return {hole.form, {}, hole.i, hole.j};
}

// The prefix is not compared, because the holes of one block share their stencil's prefix.
bool same_name(const StencilHole& a, const StencilHole& b)
{
    return a.form == b.form && a.i == b.i && a.j == b.j;
}

bool finite(Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Built on the first call and shared afterwards. That call must not come from the initialisation
// of another source file's globals, when `node` may not have been constructed yet.
const StencilPatterns& generated_block_patterns()
{
    // Declared before the patterns, so it is destroyed after them.
    static const std::vector<std::string> texts = pattern_texts();
    static const StencilPatterns patterns = [] {
        std::vector<StencilPattern> list;
        list.reserve(texts.size());
        for (const std::string& t : texts) {
            list.push_back({t});
        }
        return StencilPatterns(std::move(list));
    }();
    return patterns;
}

// Entries are keyed by the stencil's address, so a stencil must stay where it is while the reader
// is in use. last_ is an index, not a pointer, and stays right when fixed_ grows.
WholeBlockReader::Fixed& WholeBlockReader::fixed_of(const Stencil& stencil)
{
    // Consecutive blocks of one stencil skip the table; the size test covers the empty list.
    if (last_ < fixed_.size() && fixed_[last_].stencil == &stencil) {
        return fixed_[last_];
    }
    // A scene of many bodies has stencils of many prefixes: found by a
    // table, not by a search.
    const auto [at, added] = fixed_index_.try_emplace(&stencil, fixed_.size());
    // For a new stencil this is the old size of fixed_, the very place the entry is pushed to
    // below.
    last_ = at->second;
    if (added) {
        fixed_.push_back({});
        fixed_.back().stencil = &stencil;
    }
    return fixed_[last_];
}

// Looks the prefix up until it is found, then keeps the answer. Until then fixed.body is 0, which
// means nothing while have_body is false.
bool WholeBlockReader::body_of(Fixed& fixed) const
{
    if (!fixed.have_body) {
        const auto found = model_.names.bodies.find(fixed.stencil->prefix);
        fixed.have_body = found.has_value();
        fixed.body = found.value_or(0);
    }
    return fixed.have_body;
}

// Gives no_id both for a name never seen and for one that has been referred to but not defined.
// Only a successful lookup is noted as a reference.
Id WholeBlockReader::defined(Kind kind, std::uint32_t body, const StencilHole& hole)
{
    const NameTable& table = model_.names[kind];
    Id id = no_id;
    if (!table.find_parts(body, parts_of(hole), id) || id == no_id || !table.defined(id)) {
        return no_id;
    }
    model_.note_reference(kind, id);  // as the general reader notes what it resolves
    return id;
}

// Not the exact opposite of defined(): when find_parts() itself fails, this returns false and
// defined() returns no_id, so in both cases the handler declines the block.
bool WholeBlockReader::undefined(Kind kind, Fixed& fixed, const StencilHole& hole) const
{
    if (!body_of(fixed)) {
        return true;  // no name of the body is known yet
    }
    const NameTable& table = model_.names[kind];
    Id id = no_id;
    return table.find_parts(fixed.body, parts_of(hole), id) && (id == no_id || !table.defined(id));
}

// The caller must have checked undefined() first, since nothing here looks for an earlier
// definition.
Id WholeBlockReader::define(Kind kind, Fixed& fixed, const StencilHole& hole, Line line)
{
    // The body is interned where the block reader would intern it: with
    // the block's first generated name.
    if (!fixed.have_body) {
        fixed.body = model_.names.bodies.intern(fixed.stencil->prefix);
        fixed.have_body = true;
    }
    const Id id = model_.intern_parts(kind, fixed.body, parts_of(hole));
    model_.names[kind].define(id, line);
    return id;
}

// Success is remembered in fixed.ready and the names are not looked up again. Failure is not: the
// next block of the stencil tries afresh, as the missing definition may have been read by then.
bool WholeBlockReader::make_ready(Fixed& fixed)
{
    // Every name the blocks refer to, but for their generated ones, defined
    // with a known value: then reading them adds no pending reference and
    // no waiting value.
    const Stencil& s = *fixed.stencil;
    fixed.name_line = s.field(Word::name).key_line;
    fixed.connect_line = s.field(Word::connect).key_line;
    // Only object() and connection() use this offset, so the choice between two fields is enough
    // for the five patterns.
    fixed.value_line = s.field(s.pattern == object_pattern ? Word::position : Word::length).value_line;
    fixed.use_line = s.line_of(Word::template_);
    for (int k = 0; k < 3; ++k) {
        fixed.depend_line[k] = s.field(Word::depend, k).key_line;
    }
    const auto defined_id = [&](Kind kind, const std::string& name) {
        const NameTable& table = model_.names[kind];
        const auto id = table.find(name);
        if (!id || !table.defined(*id)) {
            return no_id;
        }
        model_.note_reference(kind, *id);
        return *id;
    };
    // Defined is not enough here: a constant whose value is still waiting makes the attempt fail.
    const auto known = [&](Kind kind, std::string_view form, Vec3& out) {
        const Id id = defined_id(kind, forms::named(s.prefix, form));
        if (id == no_id) {
            return false;
        }
        const Cell* cell = model_.cell(kind, id);
        if (cell == nullptr || !cell->known()) {
            return false;
        }
        out = cell->value.v;
        return true;
    };
    switch (s.pattern) {
    case object_pattern: {
        fixed.templ = defined_id(Kind::template_object, s.prefix);
        Vec3 semi[3];
        // The chain stops at the first name that is missing or has no value, leaving the later
        // fields unfilled; ready stays false, so they are not used.
        bool all = fixed.templ != no_id && known(Kind::constant_vector, forms::position, fixed.position) &&
                   known(Kind::constant_real, forms::width, semi[0]) &&
                   known(Kind::constant_real, forms::height, semi[1]) &&
                   known(Kind::constant_real, forms::depth, semi[2]) &&
                   known(Kind::constant_vector, forms::x_unit, fixed.unit[0]) &&
                   known(Kind::constant_vector, forms::y_unit, fixed.unit[1]) &&
                   known(Kind::constant_vector, forms::z_unit, fixed.unit[2]) &&
                   known(Kind::constant_vector, forms::velocity, fixed.velocity) &&
                   known(Kind::constant_vector, forms::angular_velocity, fixed.spin) &&
                   known(Kind::constant_vector, forms::pivot, fixed.pivot);
        for (int k = 0; k < 3; ++k) {
            // A real is held in the x of its Vec3, just as connection() settles a length as
            // {length, 0, 0}.
            fixed.semi[k] = semi[k].x;
        }
        if (all && model_.keep_constant_uses) {
            // The constants in the order the pattern names them.
            std::vector<std::pair<Kind, std::string>> named;
            const auto add = [&](Kind kind, std::string_view form) {
                named.emplace_back(kind, forms::named(s.prefix, form));
            };
            add(Kind::constant_vector, forms::position);
            for (int c = 0; c < 3; ++c) {
                add(Kind::constant_real, forms::width);
                add(Kind::constant_vector, forms::x_unit);
                add(Kind::constant_real, forms::height);
                add(Kind::constant_vector, forms::y_unit);
                add(Kind::constant_real, forms::depth);
                add(Kind::constant_vector, forms::z_unit);
            }
            add(Kind::constant_vector, forms::velocity);
            add(Kind::constant_vector, forms::angular_velocity);
            add(Kind::constant_vector, forms::pivot);
            find_constant_uses(fixed, named);
            // Where some name is not found in the text, the blocks are read token by token.
            all = fixed.constant_uses.size() == named.size();
        }
        return fixed.ready = all;
    }
    case connection_pattern:
        fixed.templ = defined_id(Kind::template_connection, s.prefix);
        return fixed.ready = fixed.templ != no_id;
    case variable_vector_pattern:
        fixed.templ = defined_id(Kind::template_object, s.prefix);
        fixed.centre = defined_id(Kind::object, forms::named(s.prefix, forms::centre));
        return fixed.ready = fixed.templ != no_id && fixed.centre != no_id;
    // A vertex block names nothing but generated names, so there is nothing to look up in advance.
    case vertex_pattern:
        return fixed.ready = true;
    case triangle_pattern:
        fixed.templ = defined_id(Kind::template_triangle, forms::named(s.prefix, forms::triangle));
        return fixed.ready = fixed.templ != no_id;
    default:
        return false;
    }
}

// Makes one pass through the text while waiting for constants[next]. Other quoted names, such as
// the template's, are passed over, and each match moves on to the next constant. If one never
// turns up, constant_uses stays shorter than the list, which is how the caller notices.
void WholeBlockReader::find_constant_uses(Fixed& fixed,
                                          const std::vector<std::pair<Kind, std::string>>& constants) const
{
    // The stencil's literal text, its holes (numbers and the tails of
    // generated names, none of which holds a line end or a quote) cut out:
    // its quoted names in order, on the lines the lexer gives them.
    const std::string_view text = fixed.stencil->text;
    fixed.constant_uses.clear();
    std::size_t next = 0;
    std::uint32_t line = 0;
    for (std::size_t p = 0; p < text.size() && next < constants.size(); ++p) {
        const char c = text[p];
        // A carriage return followed by a newline counts once, at the newline; a lone carriage
        // return counts by itself. So "\r\n" adds one line and "\r\r" adds two.
        if (c == '\n' || (c == '\r' && (p + 1 == text.size() || text[p + 1] != '\n'))) {
            ++line;
        } else if (c == '#') {
            // Stops just before the line end, so that the outer loop still counts it. Quotes
            // inside the comment are skipped.
            while (p + 1 < text.size() && text[p + 1] != '\n' && text[p + 1] != '\r') {
                ++p;
            }
        } else if (c == '"') {
            const std::size_t close = text.find('"', p + 1);
            if (close == std::string_view::npos) {
                break;
            }
            const auto& [kind, name] = constants[next];
            if (text.substr(p + 1, close - p - 1) == name) {
                const Id id = model_.names[kind].find(name).value_or(no_id);
                fixed.constant_uses.push_back({kind, id, line});
                ++next;
            }
            // Continues after the closing quote, which would otherwise be taken for the start of
            // another name.
            p = close;
        }
    }
}

// Returns true when the block has been entered in the model, and false when the caller has to read
// it another way.
bool WholeBlockReader::read(const TokenStream::WholeBlock& block)
{
    Fixed& fixed = fixed_of(*block.stencil);
    if (!fixed.ready && !make_ready(fixed)) {
        return false;
    }
    // The diagnostics made while a block is read are about what it defines.
    const std::size_t mark = diag_.records().size();
    Subject subject;
    bool taken = false;
    switch (block.stencil->pattern) {
    case object_pattern:
        taken = object(block, fixed, subject);
        break;
    case connection_pattern:
        taken = connection(block, fixed, subject);
        break;
    case variable_vector_pattern:
        taken = variable_vector(block, fixed);
        break;
    case vertex_pattern:
        taken = vertex(block, fixed);
        break;
    case triangle_pattern:
        taken = triangle(block, fixed, subject);
        break;
    default:
        break;
    }
    if (taken && subject.kind != SubjectKind::none) {
        diag_.tie_records(mark, subject);
    }
    read_ += taken ? 1 : 0;
    return taken;
}

// Takes nine numbers and a name, and works out position and velocity directly. Counting and
// defining start only after the finiteness tests, so a declined block leaves no half-made mass.
bool WholeBlockReader::object(const TokenStream::WholeBlock& block, Fixed& fixed, Subject& subject)
{
    const StencilHole* hole = block.holes;
    const StencilHole& name = hole[9];
    if (!undefined(Kind::object, fixed, name)) {
        return false;
    }
    // The position as the evaluator forms it: each term (semi-axis * number)
    // * unit component, the three summed from the left, then added to the
    // body's position.
    double sum[3];
    for (int c = 0; c < 3; ++c) {
        double terms[3];
        for (int k = 0; k < 3; ++k) {
            const Vec3& u = fixed.unit[k];
            const double component = c == 0 ? u.x : c == 1 ? u.y : u.z;
            // Hole 3 * c + k follows the pattern: c = 1, k = 2 reads hole 5, the depth factor of
            // y. With semi-axes 2, 3, 4 along x, y, z and x factors 0.5, 1, 0.25, the x sum is 2 *
            // 0.5 * 1 + 0 + 0 = 1. Regrouping the products or the sum could change the rounding,
            // and with it the last digits.
            terms[k] = fixed.semi[k] * hole[3 * c + k].number * component;
        }
        sum[c] = terms[0] + terms[1] + terms[2];
    }
    const Vec3 position = fixed.position + Vec3{sum[0], sum[1], sum[2]};
    // The velocity, velocity + spin x (position - pivot), kept where it is
    // not zero, as the settler keeps it.
    const Vec3 arm = position - fixed.pivot;
    const Vec3 turn = cross(fixed.spin, arm);
    const Vec3 velocity = fixed.velocity + turn;
    // The intermediate vectors are tested as well as the results, since the overflow belongs to
    // the operation where it first occurs.
    if (!finite(position) || !finite(arm) || !finite(turn) || !finite(velocity)) {
        return false;  // an overflow, reported where the operation stands
    }
    const Line line = block.line;
    ++model_.object_count;
    const Id id = define(Kind::object, fixed, name, line + fixed.name_line);
    subject = {SubjectKind::mass, id};
    Mass& mass = model_.masses[id];
    mass.templ = fixed.templ;
    mass.line = line;
    // Set even for a zero velocity, which gets no entry in velocities: the flag tells that a
    // velocity was given.
    mass.has_velocity = true;
    if (velocity.x != 0.0 || velocity.y != 0.0 || velocity.z != 0.0) {
        model_.velocities[id] = velocity;
    }
    settler_.settle_value(
        {Target::To::position, Kind::object, id, 0}, {State::known, Type::vector, position}, line + fixed.value_line);
    for (const Fixed::ConstantUse& use : fixed.constant_uses) {
        model_.note_constant_use(use.kind, use.id, line + use.line);
    }
    return true;
}

// Needs both ends defined, distinct and with known positions. The spring is stored under its pair
// of ends and no name is defined for it.
bool WholeBlockReader::connection(const TokenStream::WholeBlock& block, Fixed& fixed, Subject& subject)
{
    const Stencil& s = *block.stencil;
    const StencilHole* hole = block.holes;
    // connect a, b; length a, b; name a->b
    if (!same_name(hole[0], hole[2]) || !same_name(hole[1], hole[3]) || !same_name(hole[0], hole[4]) ||
        !same_name(hole[1], hole[5]) || hole[0].form != Form::node) {
        return false;
    }
    if (!body_of(fixed)) {
        return false;
    }
    const Id a = defined(Kind::object, fixed.body, hole[0]);
    const Id c = defined(Kind::object, fixed.body, hole[1]);
    if (a == no_id || c == no_id || a == c) {
        return false;
    }
    const Line line = block.line;
    const Line connect_line = line + fixed.connect_line;
    const Line name_line = line + fixed.name_line;
    if (name_line < connect_line || name_line - connect_line >= 0xffff) {
        return false;
    }
    // A spring named after its ends keeps no name, unless a connection of
    // that name is kept already.
    const NameTable& connections = model_.names[Kind::connection];
    // The size test avoids building the string when no connection name is kept. The second end is
    // generated with an empty prefix and loses its first character, because in the pattern it
    // follows the arrow without prefix or space.
    if (connections.size() != 0 &&
        connections.find(generated_name(Kind::object, s.prefix, hole[0].form, hole[0].i, hole[0].j) +
                         std::string(forms::arrow) +
                         generated_name(Kind::object, "", hole[1].form, hole[1].i, hole[1].j).substr(1))) {
        return false;
    }
    const Mass& from = model_.masses[a];
    const Mass& to = model_.masses[c];
    if (!from.known() || !to.known()) {
        return false;
    }
    const Vec3 difference = from.position - to.position;
    if (!finite(difference)) {
        return false;
    }
    const double length = length_of(difference);
    // Finite differences can still have an infinite length: two components of 1.5e308 give about
    // 2.1e308, more than a double holds.
    if (!std::isfinite(length)) {
        return false;
    }
    // The last check, which adds the spring when its pair is new: a pair
    // joined already is the block reader's to report.
    const auto ordinal = static_cast<std::uint32_t>(model_.connection_lines.size());
    // The last member records whether the end written first has the lower id.
    const Spring spring{ordinal, static_cast<std::uint16_t>(name_line - connect_line), true, a < c};
    if (!model_.springs.try_emplace(pair_key(a, c), spring).second) {
        return false;
    }
    ++model_.connection_count;
    model_.connection_lines.push(connect_line);
    model_.add_spring_template(ordinal, fixed.templ);
    subject = {SubjectKind::spring, ordinal};
    // The target has no id, because the spring has no name entry.
    settler_.settle_value({Target::To::length, Kind::connection, no_id, 0}, {State::known, Type::real, {length, 0, 0}},
                          line + fixed.value_line);
    return true;
}

// Both names are checked before the template's use count is touched, so a declined block is not
// counted here and then again by the general reader.
bool WholeBlockReader::variable_vector(const TokenStream::WholeBlock& block, Fixed& fixed)
{
    const StencilHole* hole = block.holes;  // the object it follows, its name
    if (!body_of(fixed)) {
        return false;
    }
    const Id follows = defined(Kind::object, fixed.body, hole[0]);
    if (follows == no_id || !undefined(Kind::variable_vector, fixed, hole[1])) {
        return false;
    }
    const Line line = block.line;
    // The function adds the template's radius, a use of its field.
    FieldUse& uses = model_.object_templates[fixed.templ].uses[static_cast<std::size_t>(TemplateField::radius)];
    // Only the first use sets the line: count goes from 0 to 1 and first is stored, while later
    // uses raise count and keep first.
    uses.first = uses.count++ == 0 ? line + fixed.use_line : uses.first;
    ++model_.variable_vector_count;
    const Id id = define(Kind::variable_vector, fixed, hole[1], line + fixed.name_line);
    model_.variable_vectors[id] = {follows, fixed.centre};
    return true;
}

// Ties a new vertex to a variable vector that is already defined; a vector defined further on
// makes it decline.
bool WholeBlockReader::vertex(const TokenStream::WholeBlock& block, Fixed& fixed)
{
    const StencilHole* hole = block.holes;  // its variable vector, its name
    if (!body_of(fixed)) {
        return false;
    }
    const Id followed = defined(Kind::variable_vector, fixed.body, hole[0]);
    if (followed == no_id || !undefined(Kind::vertex, fixed, hole[1])) {
        return false;
    }
    ++model_.vertex_count;
    const Id id = define(Kind::vertex, fixed, hole[1], block.line + fixed.name_line);
    model_.vertices[id].variable_vector = followed;
    return true;
}

// Resolves nine names, three vertices and three pairs of objects, and adds the triangle only when
// they are all defined. A triangle has no name, so nothing is interned.
bool WholeBlockReader::triangle(const TokenStream::WholeBlock& block, Fixed& fixed, Subject& subject)
{
    const StencilHole* hole = block.holes;  // three vertices, then the depend lines' objects
    if (!body_of(fixed)) {
        return false;
    }
    Triangle tri;
    for (int k = 0; k < 3; ++k) {
        tri.vertex[k] = defined(Kind::vertex, fixed.body, hole[k]);
        // For k = 1 this reads holes 5 and 6, the two ends in the second depend entry.
        tri.depend[k] = {
            defined(Kind::object, fixed.body, hole[3 + 2 * k]), defined(Kind::object, fixed.body, hole[4 + 2 * k])};
        if (tri.vertex[k] == no_id || tri.depend[k].a == no_id || tri.depend[k].b == no_id) {
            return false;
        }
    }
    ++model_.triangle_count;
    const Line line = block.line;
    tri.line = line;
    tri.depend_count = 3;
    // The offsets become lines of the document here, one for each depend entry in the order of
    // tri.depend.
    const Line depend_lines[3] = {
        line + fixed.depend_line[0], line + fixed.depend_line[1], line + fixed.depend_line[2]};
    subject = {SubjectKind::triangle, model_.add_triangle(tri, depend_lines)};
    return true;
}

}  // namespace check
