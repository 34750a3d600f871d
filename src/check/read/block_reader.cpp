/*
 * Turns the blocks of a token stream into entries of the model, with type checks and messages on
 * the way. read() starts the walker, which calls back with settings, block openings, fields and
 * block ends. Fields are gathered in one of two reused Block records, one for top-level blocks and
 * one for nested ones. Most expressions are only parsed at first and wait for end_block(), whose
 * finish step defines the name, builds a Target from its id and hands the program to the settler;
 * settings and the values of a camera are settled as soon as they are read.
 */
#include "check/read/block_reader.hpp"

#include <algorithm>
#include <limits>

#include "check/front_end.hpp"
#include "language/block_head.hpp"
#include "language/name_forms.hpp"

namespace check {

// The record is reused, so everything a finish step tests must be cleared here. The programs,
// ends, mount and depend lines keep the previous block's contents; they may be read only where
// has, has_connect, has_mount or depends says that this block filled them.
void BlockReader::Block::reset(const BlockSchema& s, Line at)
{
    schema = &s;
    line = at;
    name.clear();
    name_line = 0;
    name_read = false;
    templ = no_id;
    std::fill(std::begin(has), std::end(has), false);
    has_connect = false;
    has_mount = false;
    triangle = Triangle{};
    triangle.line = at;
    vertex_count = 0;
    depends = 0;
    seen_words = 0;
    first_camera = false;
    subject = {};
}

BlockReader::BlockReader(TokenStream& tokens, Model& model, Diagnostics& diagnostics, Settler& settler)
    : tokens_(tokens), model_(model), diag_(diagnostics), settler_(settler), parser_(tokens, diagnostics, model),
      whole_(model, diagnostics, settler), walker_(tokens, diagnostics, *this)
{
}

// The token is consumed only when it matches, so after a failure the stream still stands at the
// unexpected token.
bool BlockReader::expect(Tok kind, const char* what)
{
    const Token& t = tokens_.peek();
    if (!t.is(kind)) {
        diag_.report<Diag::expected>(t.line, what, describe(t));
        return false;
    }
    tokens_.advance();
    return true;
}

bool BlockReader::name_value(std::string& out)
{
    const Token& t = tokens_.peek();
    if (!t.is(Tok::string)) {
        diag_.report<Diag::expected_quoted_name>(t.line, describe(t));
        return false;
    }
    // Copied before advance(), since t refers to the current token.
    out.assign(t.text, t.length);
    tokens_.advance();
    return true;
}

// A program of Type::error fails without a message, its fault having been reported already.
// Callers may therefore drop the program on false and say nothing more.
bool BlockReader::check_type(const Program& program, Type expected, const std::string& what)
{
    const Type actual = program.type();
    if (actual == Type::error) {
        return false;
    }
    if (actual != expected) {
        diag_.report<Diag::wrong_type>(program.line, what, type_name(expected), type_name(actual));
        return false;
    }
    return true;
}

std::string BlockReader::what_of(const FieldSchema& f) const
{
    if (f.what != nullptr) {
        return f.what;
    }
    return "the " + std::string(word_text[static_cast<std::size_t>(f.key)]) + " field";
}

// Interning comes first because a name may have an id from an earlier reference without being
// defined yet; defined() tells the two apart. For a duplicate the first definition stands, and the
// no_id returned tells the caller to check the block's contents but store nothing under the name.
Id BlockReader::define(Kind kind, std::string_view name, Line line)
{
    const Id id = model_.intern(kind, name);
    NameTable& t = model_.names[kind];
    if (t.defined(id)) {
        diag_.report<Diag::defined_twice>(line, kind_name(kind), quoted(name), t.def_line(id));
        return no_id;
    }
    t.define(id, line);
    return id;
}

Id BlockReader::define_block(Block& b)
{
    // A block without a name is reported by report_missing().
    return b.name_read ? define(b.schema->kind, b.name, b.name_line) : no_id;
}

void BlockReader::read(const std::function<void()>& camera_opens)
{
    // Only the address is kept, so it is cleared once the walk is over and cannot outlive the
    // caller's function object.
    camera_opens_ = &camera_opens;
    walker_.walk();
    camera_opens_ = nullptr;
    model_.last_line = tokens_.last_line();
}

bool BlockReader::setting(const Setting* setting, std::string_view key, Line line)
{
    (void)line;
    // The false passed to parse() forbids `this`, which has no meaning outside an object.
    if (setting == nullptr || !parser_.parse(scratch_, false)) {
        return false;
    }
    if (!closes_here()) {
        return true;  // the walker says what stands before its '}'
    }
    // A setting given again is kept apart, to be compared with the first.
    const auto slot = static_cast<std::size_t>(*setting);
    // no_id stands for the first giving. A second giving gets index 0 in the repeated list and a
    // third gets 1; the empty entry is added before settling, so that the index in the target
    // already has its place.
    Id repeat = no_id;
    if (model_.settings.value[slot].line != 0) {
        repeat = static_cast<Id>(model_.settings.repeated[slot].size());
        model_.settings.repeated[slot].emplace_back();
    }
    Target target{Target::To::setting, Kind::constant_real, repeat, static_cast<std::uint8_t>(slot)};
    if (check_type(scratch_, Type::real, "the " + std::string(key) + " setting")) {
        settler_.settle(target, scratch_);
    }
    return true;
}

// A nested block has a record of its own, so opening one leaves the fields gathered for the
// enclosing block untouched.
void BlockReader::begin_block(const BlockSchema& schema, Line line, std::uint64_t open)
{
    (void)open;
    Block& b = schema.place == Place::top ? top_ : nested_;
    b.reset(schema, line);
    // The number of messages so far marks where this block's own begin; end_block() ties
    // everything from here on to the block's subject.
    b.first_record = diag_.records().size();
    if (schema.nests) {
        // Only the first camera fills the model; the flag makes camera_target() withhold a target
        // from later ones.
        b.first_camera = !model_.camera.present;
        if (b.first_camera) {
            model_.camera.present = true;
            model_.camera.line = line;
            // Both the pointer and the function are tested, because calling an empty std::function
            // throws.
            if (camera_opens_ != nullptr && *camera_opens_) {
                (*camera_opens_)();
            }
        }
    }
}

bool BlockReader::field(const BlockSchema& schema, const FieldSchema* f, std::string_view key, Line line, bool first)
{
    (void)key;
    Block& b = schema.place == Place::top ? top_ : nested_;
    // Marked as seen before its value is read, so a field whose value cannot be parsed is not
    // reported as missing as well.
    if (f != nullptr) {
        b.see(f->key);
    }
    // The value of a repeated or unknown field is not read; false tells the walker that its tokens
    // are still there.
    return first && f != nullptr && value(b, *f, line);
}

void BlockReader::end_block(const BlockSchema& schema, bool closed, std::uint64_t end)
{
    (void)closed;
    (void)end;
    Block& b = schema.place == Place::top ? top_ : nested_;
    // Must come before the tie: finish() sets the subject and may add messages of its own that
    // belong to it.
    finish(b);
    if (b.subject.kind != SubjectKind::none) {
        diag_.tie_records(b.first_record, b.subject);
    }
}

bool BlockReader::whole_block(const BlockSchema& schema, const TokenStream::WholeBlock& block)
{
    (void)schema;
    return whole_.read(block);
}

// The empty Target goes to a value that has no place in the model, here one of a later camera or
// of a slot past lookat. Such a value is still parsed and type-checked.
Target BlockReader::camera_target(const Block& b, std::uint8_t slot) const
{
    if (!b.first_camera || slot > static_cast<std::uint8_t>(CameraSlot::lookat)) {
        return {};
    }
    return {Target::To::camera, Kind::camera, no_id, slot};
}

// False means only that the expression could not be parsed. An ill-typed one returns true, since
// its tokens were consumed and the walk can go on.
bool BlockReader::typed_value(const FieldSchema& f, Type type, const Target& target)
{
    if (!parser_.parse(scratch_, false)) {
        return false;
    }
    if (closes_here() && check_type(scratch_, type, what_of(f))) {
        settler_.settle(target, scratch_);
    }
    return true;
}

bool BlockReader::closes_here()
{
    return tokens_.peek().is(Tok::rbrace);
}

// Reads what stands between a field's braces according to its shape. False means that the tokens
// did not fit the shape; findings about types are reported but do not make it false.
bool BlockReader::value(Block& b, const FieldSchema& f, Line line)
{
    const BlockSchema& schema = *b.schema;
    switch (f.shape) {
    case Shape::name:
        b.name_line = line;
        return b.name_read = name_value(b.name);
    case Shape::template_name: {
        std::string name;
        if (!name_value(name)) {
            return false;
        }
        b.templ = parser_.resolve(schema.template_kind, name, line);
        return true;
    }
    case Shape::definition:
    case Shape::template_field:
    case Shape::spring_field:
    case Shape::object_field:
    case Shape::connection_field:
    case Shape::position:
    case Shape::velocity:
    case Shape::length:
    case Shape::function: {
        // Kept to the block's end, when the block's own name is known.
        const bool numeric = f.shape == Shape::template_field || f.shape == Shape::spring_field ||
                             f.shape == Shape::object_field || f.shape == Shape::connection_field;
        // Numeric fields each have a slot, so field slot 2 is kept at Block::fields + 2. Velocity
        // has a place of its own because an object may give it beside its position; the remaining
        // shapes share main_value.
        const std::size_t slot = numeric                      ? Block::fields + f.slot
                                 : f.shape == Shape::velocity ? Block::velocity
                                                              : Block::main_value;
        // Only an object's position and velocity may refer to the object itself.
        const bool allow_this = f.shape == Shape::position || f.shape == Shape::velocity;
        if (!parser_.parse(b.program[slot], allow_this)) {
            return false;
        }
        // An expression followed by anything but '}' counts as not given, so no finish step uses
        // half a value. The field is already marked as seen and is not called missing.
        b.has[slot] = closes_here();
        return true;
    }
    case Shape::real:
    case Shape::vector:
    case Shape::truth: {
        const Type type = f.shape == Shape::real ? Type::real : f.shape == Shape::vector ? Type::vector : Type::truth;
        // Only a block that nests others, the camera, has slots for these values; elsewhere they
        // are checked under an empty target.
        return typed_value(f, type, schema.nests ? camera_target(b, f.slot) : Target{});
    }
    case Shape::window: {
        // The first two program slots serve as scratch space, as the sizes are settled right here.
        // Each is checked by itself, so an ill-typed width does not hide a fault in the height.
        Program& width = b.program[0];
        Program& height = b.program[1];
        if (!parser_.parse(width, false) || !expect(Tok::comma, "',' between width and height") ||
            !parser_.parse(height, false)) {
            return false;
        }
        if (check_type(width, Type::real, "the window width")) {
            settler_.settle(camera_target(b, 0), width);
        }
        if (check_type(height, Type::real, "the window height")) {
            settler_.settle(camera_target(b, 1), height);
        }
        return true;
    }
    case Shape::connect:
        b.connect_line = line;
        // Set only when both names and the comma were read, so has_connect guarantees that ends[0]
        // and ends[1] belong to this block.
        return b.has_connect =
                   name_value(b.ends[0]) && expect(Tok::comma, "',' between the two objects") && name_value(b.ends[1]);
    case Shape::mount_vector: {
        b.mount_line = line;
        const Token& a = tokens_.peek();
        if (!a.is(Word::variable)) {
            diag_.report<Diag::expected_mount_vector>(a.line, describe(a));
            return false;
        }
        tokens_.advance();
        if (!tokens_.peek().is(Word::vector)) {
            diag_.report<Diag::expected_vector_after_variable>(tokens_.peek().line, describe(tokens_.peek()));
            return false;
        }
        tokens_.advance();
        return b.has_mount = expect(Tok::lbrace, "'{'") && name_value(b.mount) && expect(Tok::rbrace, "'}'");
    }
    case Shape::mount_vertices: {
        b.mount_line = line;
        Triangle& tri = b.triangle;
        for (;;) {
            const Token& v = tokens_.peek();
            if (!v.is(Word::vertex)) {
                diag_.report<Diag::expected_mount_vertex>(v.line, describe(v));
                return false;
            }
            // The line is copied because v refers to the current token, which advance() replaces.
            const Line vline = v.line;
            tokens_.advance();
            if (!expect(Tok::lbrace, "'{'") || !name_value(b.mount) || !expect(Tok::rbrace, "'}'")) {
                return false;
            }
            const Id vid = parser_.resolve(Kind::vertex, b.mount, vline);
            // Names past the third are resolved and counted but not stored: the array holds three,
            // and finish_triangle() needs the true count for its message. With five names,
            // vertex_count is 5 and the first three are kept.
            if (b.vertex_count < 3) {
                tri.vertex[b.vertex_count] = vid;
            }
            ++b.vertex_count;
            if (!tokens_.peek().is(Tok::comma)) {
                break;
            }
            tokens_.advance();
        }
        b.has_mount = true;
        return true;
    }
    case Shape::depend: {
        const Token& c = tokens_.peek();
        if (!c.is(Word::connection)) {
            diag_.report<Diag::expected_depend_connection>(c.line, describe(c));
            return false;
        }
        tokens_.advance();
        if (!expect(Tok::lbrace, "'{'")) {
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            const Token& o = tokens_.peek();
            if (!o.is(Word::object)) {
                diag_.report<Diag::expected_depend_object>(o.line, describe(o));
                return false;
            }
            tokens_.advance();
            if (!expect(Tok::lbrace, "'{'") || !name_value(b.ends[i]) || !expect(Tok::rbrace, "'}'")) {
                return false;
            }
            // The comma is asked for after the first object only.
            if (i == 0 && !expect(Tok::comma, "',' between the two objects")) {
                return false;
            }
        }
        if (!expect(Tok::rbrace, "'}' closing the connection")) {
            return false;
        }
        // Resolved only once the whole connection has been read, so a malformed one leaves no
        // references behind.
        const Id ia = parser_.resolve(Kind::object, b.ends[0], line);
        const Id ib = parser_.resolve(Kind::object, b.ends[1], line);
        // As with the vertices, the count goes on past three while only the first three pairs and
        // their lines are stored.
        if (b.depends < 3) {
            b.triangle.depend[b.depends] = {ia, ib};
            b.depend_line[b.depends] = line;
        }
        ++b.depends;
        return true;
    }
    }
    return false;
}

void BlockReader::report_missing(const Block& b)
{
    const BlockSchema& schema = *b.schema;
    if (schema.named && !b.name_read) {
        diag_.report<Diag::block_lacks_field>(b.line, schema.text(), "name");
    }
    for (const FieldSchema& f : schema.fields) {
        // seen() is asked rather than has, so that a field which is there with a faulty value is
        // not also called missing.
        if (f.required && !b.seen(f.key)) {
            const std::string_view noun = f.noun != nullptr ? std::string_view(f.noun) : text_of(f.key);
            diag_.report<Diag::block_lacks_field>(b.line, schema.text(), noun);
        }
    }
}

void BlockReader::finish(Block& b)
{
    report_missing(b);
    switch (b.schema->block) {
    case language::Block::constant_vector:
    case language::Block::constant_real:
        finish_constant(b);
        break;
    case language::Block::template_object:
        finish_object_template(b);
        break;
    case language::Block::object:
        finish_object(b);
        break;
    case language::Block::connection:
        finish_connection(b);
        break;
    case language::Block::variable_vector:
        finish_variable_vector(b);
        break;
    case language::Block::vertex:
        finish_vertex(b);
        break;
    case language::Block::camera:
        // Only the name is left to handle, since a camera's values were settled while they were
        // read.
        if (b.name_read) {
            define(Kind::camera, b.name, b.name_line);
        }
        break;
    case language::Block::template_connection:
        finish_connection_template(b);
        break;
    case language::Block::template_triangle:
        define_block(b);
        break;
    case language::Block::triangle:
        finish_triangle(b);
        break;
    }
}

void BlockReader::finish_constant(Block& b)
{
    const Kind kind = b.schema->kind;
    const Type expected = kind == Kind::constant_vector ? Type::vector : Type::real;
    Program& expression = b.program[Block::main_value];
    // The type is checked before the name is looked at, so a constant without a name, or one
    // defined twice, still has its expression judged.
    const bool typed = b.has[Block::main_value] && check_type(expression, expected, "the expression of a constant");
    if (!b.name_read) {
        return;
    }
    const Id id = define(kind, b.name, b.name_line);
    if (id == no_id) {
        return;
    }
    // Set only after the definition succeeded; messages about a duplicate are not tied to the
    // constant that holds the name.
    b.subject = constant_subject(b.name_line);
    const Target target{Target::To::constant, kind, id, 0};
    if (typed) {
        settler_.settle(target, expression);
    } else {
        // A missing or ill-typed expression still settles the constant, as failed, so the defined
        // name is never left without an outcome.
        settler_.settle_failed(target);
    }
}

void BlockReader::finish_object_template(Block& b)
{
    const Id id = define_block(b);
    // The first template with a readable name wins. A flag is kept instead of testing for an empty
    // string, because a quoted name may itself be empty.
    if (b.name_read && !model_.have_template_name) {
        model_.first_template_name = b.name;
        model_.have_template_name = true;
    }
    settle_template_fields<TemplateField>(b, id, Target::To::template_field, template_field_word);
}

void BlockReader::finish_connection_template(Block& b)
{
    settle_template_fields<SpringField>(b, define_block(b), Target::To::spring_field, spring_field_word);
}

// Shared by object and connection templates. `words` supplies both the count of fields and their
// names in messages, so its order must match the slot numbers used in Block::fields and in the
// target.
template <typename Field, std::size_t count>
void BlockReader::settle_template_fields(Block& b, Id id, Target::To to, const std::array<Word, count>& words)
{
    // A template's fields take effect only under a name of its own. The
    // fields not given first, so that a field referring to a missing one
    // hears so; then the given ones, in any order of reference.
    const Kind kind = b.schema->kind;
    if (id != no_id) {
        for (std::size_t f = 0; f < count; ++f) {
            if (!b.has[Block::fields + f]) {
                settler_.settle_failed({to, kind, id, static_cast<std::uint8_t>(f)});
            }
        }
    }
    for (std::size_t f = 0; f < count; ++f) {
        if (!b.has[Block::fields + f]) {
            continue;
        }
        Program& program = b.program[Block::fields + f];
        // Without an id the fields go under an empty target: their faults are found, but no
        // template receives them.
        const Target target = id == no_id ? Target{} : Target{to, kind, id, static_cast<std::uint8_t>(f)};
        if (check_type(program, Type::real, "the " + std::string(text_of(words[f])) + " field")) {
            settler_.settle(target, program);
        } else {
            settler_.settle_failed(target, program.line);
        }
    }
}

// Settles the fields given on an object or connection itself. Here a field that is absent or
// ill-typed is passed over, not settled as failed as in a template. `owner` is the index of the
// record for own fields, not the id of the object; no_id means that the values are only checked.
template <std::size_t count>
void BlockReader::settle_own_fields(Block& b, std::uint32_t owner, Target::To to, const std::array<Word, count>& words)
{
    for (std::size_t f = 0; f < count; ++f) {
        if (!b.has[Block::fields + f]) {
            continue;
        }
        Program& program = b.program[Block::fields + f];
        if (!check_type(program, Type::real, "the " + std::string(text_of(words[f])) + " field")) {
            continue;
        }
        const Kind kind = to == Target::To::object_field ? Kind::object : Kind::connection;
        const Target target = owner == no_id ? Target{} : Target{to, kind, owner, static_cast<std::uint8_t>(f)};
        settler_.settle(target, program);
    }
}

void BlockReader::finish_object(Block& b)
{
    ++model_.object_count;
    const Id id = define_block(b);
    Program& position_program = b.program[Block::main_value];
    Program& velocity_program = b.program[Block::velocity];
    const bool position_typed = b.has[Block::main_value] && check_type(position_program, Type::vector, "a position");
    const bool velocity_typed = b.has[Block::velocity] && check_type(velocity_program, Type::vector, "a velocity");
    // An object without a name or defined twice gets no mass. Its own fields are still settled
    // without an owner, so that faults in them come out.
    if (id == no_id) {
        settle_own_fields(b, no_id, Target::To::object_field, template_field_word);
        return;
    }
    b.subject = {SubjectKind::mass, id};
    Mass& mass = model_.masses[id];
    mass.templ = b.templ;
    mass.line = b.line;
    // Taken from has and not from the type check, so an ill-typed velocity still counts as given.
    mass.has_velocity = b.has[Block::velocity];
    const Target position{Target::To::position, Kind::object, id, 0};
    if (position_typed) {
        // The id goes along because the expression may say `this`, which could not be bound while
        // parsing, before the block's name was known.
        settler_.settle(position, position_program, id);
    } else {
        settler_.settle_failed(position);
    }
    if (velocity_typed) {
        settler_.settle({Target::To::velocity, Kind::object, id, 0}, velocity_program, id);
    }
    const bool own = std::any_of(
        b.has + Block::fields, b.has + Block::fields + template_field_count, [](bool given) { return given; });
    // A record for own fields is made only when at least one is given, so a plain object costs
    // nothing extra.
    if (own) {
        settle_own_fields(b, model_.own_object_fields(id), Target::To::object_field, template_field_word);
    }
}

namespace {

// The objects a length names, each once, in order.
// True when the program is | object{a}.position - object{b}.position | of
// the two objects, in either order.
bool measures_ends(const Program& program, Id a, Id b)
{
    // The code is in postfix order, operands before operators, so the pattern is exactly position,
    // position, subtract, length. Anything more, such as a factor of 2, changes the size and
    // fails. Unresolved references are refused, since two of them would otherwise match ends that
    // are unresolved as well.
    const std::vector<Instr>& code = program.code;
    return code.size() == 4 && code[0].op == Op::position && code[1].op == Op::position && code[2].op == Op::subtract &&
           code[3].op == Op::length && code[0].ref != no_id && code[1].ref != no_id &&
           ((code[0].ref == a && code[1].ref == b) || (code[0].ref == b && code[1].ref == a));
}

// Collects the objects whose positions a program reads, each once, in order of first mention: |a -
// b| + |a - c| gives a, b, c. The list is cleared first, so callers can reuse one buffer.
void named_objects(const Program& program, std::vector<Id>& named)
{
    named.clear();
    for (const Instr& i : program.code) {
        if (i.op == Op::position && std::find(named.begin(), named.end(), i.ref) == named.end()) {
            named.push_back(i.ref);
        }
    }
}

}  // namespace

namespace {

// True when `full` is the name of a body's item: its prefix, a space and `tail`.
bool named_so(std::string_view full, std::string_view prefix, std::string_view tail)
{
    // The size is compared first: it keeps full[prefix.size()] in range and stops prefix and tail
    // from overlapping. "ball 12" with "ball" and "12" is 4 + 1 + 2 = 7 characters and passes.
    return full.size() == prefix.size() + 1 + tail.size() && full.starts_with(prefix) && full[prefix.size()] == ' ' &&
           full.ends_with(tail);
}

// True when a spring's name is the one the generator gives it: the first
// end's name, "->", and the second end's name without the body's prefix.
bool canonical_spring_name(std::string_view name, std::string_view a, std::string_view b)
{
    // For the ends "P m" and "P n" the name must be "P m->n", with both ends sharing the prefix P.
    // The second end's name must also be of a generated form itself.
    const auto spring = split_generated(Kind::connection, name);
    return spring && named_so(a, spring->prefix, spring->first) && named_so(b, spring->prefix, spring->second) &&
           parse_name(Kind::object, b).form != Form::general;
}

}  // namespace

// Finds a duplicate that define() cannot see, because a canonical spring has no entry in the name
// table. The two object names are rebuilt from the spring's name, and the spring is looked up by
// their pair.
bool BlockReader::spring_name_taken(const Block& b)
{
    // A name of the generator's form may belong to the spring of that pair,
    // whose name is not kept.
    if (!b.name_read) {
        return false;
    }
    const std::string_view name = b.name;
    const auto spring_name = split_generated(Kind::connection, name);
    if (!spring_name) {
        return false;
    }
    const std::string a = name_forms::named(spring_name->prefix, " ").append(spring_name->first);
    const std::string c = name_forms::named(spring_name->prefix, " ").append(spring_name->second);
    const auto ia = model_.names[Kind::object].find(a);
    const auto ic = model_.names[Kind::object].find(c);
    if (!ia || !ic || *ia == *ic) {
        return false;
    }
    const Spring* spring = model_.springs.find(pair_key(*ia, *ic));
    // The direction matters: "P m->n" and "P n->m" join the same pair but are different names, and
    // only the one matching `forward` is taken.
    if (spring == nullptr || !spring->canonical || spring->forward != (*ia < *ic)) {
        return false;
    }
    diag_.report<Diag::defined_twice>(b.name_line, kind_name(Kind::connection), quoted(name),
                                      model_.connection_lines.at(spring->ordinal) + spring->name_offset);
    return true;
}

// Names the spring, joins its ends, then settles its own fields and its length. The canonical form
// needs the name at or after the connect line and less than 0xffff lines below it, as the distance
// is stored in 16 bits. A name already in the table is never canonical, so that define() can deal
// with the earlier use.
void BlockReader::finish_connection(Block& b)
{
    ++model_.connection_count;
    // A spring named after its ends in the generator's way keeps no name:
    // the pair of its ends stands for it.
    const bool canonical =
        b.name_read && b.has_connect && b.name_line >= b.connect_line && b.name_line - b.connect_line < 0xffff &&
        canonical_spring_name(b.name, b.ends[0], b.ends[1]) && !model_.names[Kind::connection].find(b.name);
    // For a canonical name neither call is made; its duplicates show up below, when the pair is
    // inserted. A name found taken has been reported and must not be defined as well.
    if (!canonical && !spring_name_taken(b)) {
        define_block(b);
    }
    Id a = no_id, c = no_id;
    std::uint32_t ordinal = no_id;  // of the spring the block stands for, if any
    if (b.has_connect) {
        a = parser_.resolve(Kind::object, b.ends[0], b.connect_line);
        c = parser_.resolve(Kind::object, b.ends[1], b.connect_line);
        if (a == c) {
            diag_.report<Diag::joins_itself>(b.connect_line, quoted(b.ends[0]));
        } else {
            const Spring spring{static_cast<std::uint32_t>(model_.connection_lines.size()),
                                static_cast<std::uint16_t>(canonical ? b.name_line - b.connect_line : 0), canonical,
                                a < c};
            // The first spring to join a pair stays in the map, and a later one gets that entry
            // back in `found`.
            auto [found, inserted] = model_.springs.try_emplace(pair_key(a, c), spring);
            b.subject = {SubjectKind::spring, found->ordinal};  // its own, or the one that joined the pair first
            if (inserted) {
                // The ordinal was taken from the size of connection_lines, so exactly one line
                // must be pushed for each spring inserted. A push for a rejected spring would
                // shift the lines of those after it.
                model_.connection_lines.push(b.connect_line);
                model_.add_spring_template(spring.ordinal, b.templ);
                ordinal = spring.ordinal;
            } else {
                const Line first_line = model_.connection_lines.at(found->ordinal);
                // A canonical name skips define(), so its repetition is reported here, beside the
                // message that the pair is already joined.
                if (canonical && found->canonical && found->forward == (a < c)) {
                    diag_.report<Diag::defined_twice>(
                        b.name_line, kind_name(Kind::connection), quoted(b.name), first_line + found->name_offset);
                }
                diag_.report<Diag::already_joined>(b.connect_line, quoted(b.ends[0]), quoted(b.ends[1]), first_line);
            }
        }
    }
    const bool own = std::any_of(
        b.has + Block::fields, b.has + Block::fields + spring_field_count, [](bool given) { return given; });
    if (own) {
        // A spring that was not added has no owner for its fields; they are then checked without
        // being stored.
        const std::uint32_t owner = ordinal == no_id ? no_id : model_.own_spring_fields(ordinal, b.name);
        settle_own_fields(b, owner, Target::To::connection_field, spring_field_word);
    }
    // A rest length that is not known keeps the spring from being judged
    // at its start.
    const auto rest_unknown = [&] {
        // NaN marks the rest length as unknown. Without a spring of its own the block records
        // nothing.
        if (ordinal != no_id) {
            model_.rest_lengths.push_back({ordinal, std::numeric_limits<double>::quiet_NaN()});
        }
    };
    if (!b.has[Block::main_value]) {
        rest_unknown();
        return;
    }
    Program& length = b.program[Block::main_value];
    if (!check_type(length, Type::real, "a length")) {
        rest_unknown();
        return;
    }
    if (b.has_connect && a != c) {
        // A length may be a number of its own; one that measures objects
        // must measure the spring's own two.
        static thread_local std::vector<Id> named;
        named_objects(length, named);
        // The list holds no repeats, so two entries that include both a and c are exactly the two
        // ends. A length that names no object passes, whatever number it gives.
        const bool same =
            named.empty() || (named.size() == 2 && std::find(named.begin(), named.end(), a) != named.end() &&
                              std::find(named.begin(), named.end(), c) != named.end());
        if (!same) {
            std::string list;
            // At most four names are listed, to keep the message short for an expression that
            // measures many objects.
            for (std::size_t i = 0; i < named.size() && i < 4; ++i) {
                list += (i == 0 ? "" : ", ") + quoted(model_.names[Kind::object].name(named[i]));
            }
            diag_.report<Diag::length_measures_others>(length.line, list, quoted(b.ends[0]), quoted(b.ends[1]));
        }
    }
    // A length that measures the spring's own two ends is the distance
    // they start at: the spring starts at rest, and nothing is kept for it.
    const Id kept = ordinal == no_id || measures_ends(length, a, c) ? no_id : ordinal;
    // Settled even when nothing is kept, so that faults in the expression are still found.
    settler_.settle({Target::To::length, Kind::connection, kept, 0}, length);
}

void BlockReader::finish_variable_vector(Block& b)
{
    ++model_.variable_vector_count;
    const Id id = define_block(b);
    if (!b.has[Block::main_value]) {
        return;
    }
    // The function is the simulator's to evaluate (it adds the template's
    // radius, a real, to a vector); only its type and references are checked
    // here, and the object it follows is read from its shape: the object
    // whose position has the centre's subtracted from it.
    const Program& function = b.program[Block::main_value];
    if (!check_type(function, Type::vector, "the function of a variable vector")) {
        return;
    }
    Id follows = no_id, centre = no_id;
    static thread_local std::vector<Id> named;
    named_objects(function, named);
    const std::vector<Instr>& code = function.code;
    // Looks for the first position, position, subtract in the postfix code, which is why k starts
    // at 2. For object{A}.position - object{C}.position it finds follows = A and centre = C; later
    // differences are ignored.
    for (std::size_t k = 2; k < code.size() && follows == no_id; ++k) {
        if (code[k].op == Op::subtract && code[k - 1].op == Op::position && code[k - 2].op == Op::position) {
            follows = code[k - 2].ref;
            centre = code[k - 1].ref;
        }
    }
    // Without such a difference, a function naming a single object follows that object, and centre
    // stays no_id.
    if (follows == no_id && named.size() == 1) {
        follows = named[0];
    }
    if (follows == no_id) {
        diag_.report<Diag::follows_nothing>(function.line);
        return;
    }
    // A function without a usable name has been checked by now but is not stored.
    if (id != no_id) {
        model_.variable_vectors[id] = {follows, centre};
    }
}

void BlockReader::finish_vertex(Block& b)
{
    ++model_.vertex_count;
    const Id id = define_block(b);
    if (!b.has_mount) {
        return;
    }
    // Resolved before the id is tested, so the reference is handled the same way for a vertex that
    // is nameless or defined twice.
    const Id vv = parser_.resolve(Kind::variable_vector, b.mount, b.mount_line);
    if (id != no_id) {
        model_.vertices[id].variable_vector = vv;
    }
}

void BlockReader::finish_triangle(Block& b)
{
    ++model_.triangle_count;
    Triangle& tri = b.triangle;
    if (!b.has_mount) {
        return;
    }
    // Without exactly three corners there is no surface to keep, so the triangle is dropped after
    // the message.
    if (b.vertex_count != 3) {
        diag_.report<Diag::triangle_vertex_count>(b.mount_line, b.vertex_count);
        return;
    }
    if (b.depends != 3) {
        diag_.report<Diag::triangle_depend_count>(b.line, b.depends);
    }
    // A wrong number of depends is reported, but the triangle stays. The count is capped at the
    // three stored, so four give 3 and two give 2, and it says how many entries of depend and
    // depend_line are valid.
    tri.depend_count = static_cast<std::uint8_t>(std::min<std::uint32_t>(b.depends, 3));
    b.subject = {SubjectKind::triangle, model_.add_triangle(tri, b.depend_line)};
}

}  // namespace check
