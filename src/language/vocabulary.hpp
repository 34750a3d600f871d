#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The scene language as one table: its words, the kinds of named items,
// the fields of the templates with the rules their values keep, and the
// blocks with their heads, places and fields. Every enumeration and its
// texts come from one list below, so adding a word, a field or a kind is
// one row; the reader, the rules, the messages, the summary and the merge
// all read them from here.
namespace language {

// Reserved words, resolved once by the lexer. Every word the grammar names
// has a code; any other word is Word::other. X(enumerator, text).
#define LANGUAGE_WORDS(X)                                                                                              \
    X(constant, "constant")                                                                                            \
    X(vector, "vector")                                                                                                \
    X(real, "real")                                                                                                    \
    X(template_, "template")                                                                                           \
    X(object, "object")                                                                                                \
    X(connection, "connection")                                                                                        \
    X(camera, "camera")                                                                                                \
    X(triangle, "triangle")                                                                                            \
    X(variable, "variable")                                                                                            \
    X(vertex, "vertex")                                                                                                \
    X(this_, "this")                                                                                                   \
    X(true_, "true")                                                                                                   \
    X(false_, "false")                                                                                                 \
    X(x, "x")                                                                                                          \
    X(y, "y")                                                                                                          \
    X(z, "z")                                                                                                          \
    X(position, "position")                                                                                            \
    X(name, "name")                                                                                                    \
    X(velocity, "velocity")                                                                                            \
    X(connect, "connect")                                                                                              \
    X(length, "length")                                                                                                \
    X(expression, "expression")                                                                                        \
    X(function, "function")                                                                                            \
    X(mount, "mount")                                                                                                  \
    X(depend, "depend")                                                                                                \
    X(mass, "mass")                                                                                                    \
    X(radius, "radius")                                                                                                \
    X(damp, "damp")                                                                                                    \
    X(k, "k")                                                                                                          \
    X(tolerance, "tolerance")                                                                                          \
    X(gsource, "gsource")                                                                                              \
    X(grecipient, "grecipient")                                                                                        \
    X(window, "window")                                                                                                \
    X(lookat, "lookat")                                                                                                \
    X(samplerate, "samplerate")                                                                                        \
    X(orbit, "orbit")                                                                                                  \
    X(air, "air")                                                                                                      \
    X(dt, "dt")

#define LANGUAGE_ENUMERATOR(enumerator, ...) enumerator,
#define LANGUAGE_TEXT(enumerator, text, ...) std::string_view(text),

enum class Word : std::uint8_t { other, LANGUAGE_WORDS(LANGUAGE_ENUMERATOR) };
inline constexpr std::array word_text = {std::string_view(""), LANGUAGE_WORDS(LANGUAGE_TEXT)};
inline constexpr int word_count = static_cast<int>(word_text.size());
static_assert(word_count <= 64, "a block keeps the keys it has seen as one bit per word");

inline constexpr std::string_view text_of(Word word)
{
    return word_text[static_cast<std::size_t>(word)];
}

// The longest reserved word: a longer word is no reserved word.
inline constexpr std::size_t longest_word =
    std::max_element(word_text.begin(), word_text.end(), [](std::string_view a, std::string_view b) {
        return a.size() < b.size();
    })->size();

// The code of a word, or Word::other.
Word word_of(std::string_view text);

// The kinds of named items, each with its own name table. X(enumerator, text).
#define LANGUAGE_KINDS(X)                                                                                              \
    X(constant_vector, "constant vector")                                                                              \
    X(constant_real, "constant real")                                                                                  \
    X(template_object, "template object")                                                                              \
    X(template_connection, "template connection")                                                                      \
    X(template_triangle, "template triangle")                                                                          \
    X(object, "object")                                                                                                \
    X(connection, "connection")                                                                                        \
    X(variable_vector, "variable vector")                                                                              \
    X(vertex, "vertex")                                                                                                \
    X(camera, "camera")

enum class Kind : std::uint8_t { LANGUAGE_KINDS(LANGUAGE_ENUMERATOR) };
inline constexpr std::array kind_text = {LANGUAGE_KINDS(LANGUAGE_TEXT)};
inline constexpr int kind_count = static_cast<int>(kind_text.size());

inline constexpr std::string_view kind_name(Kind kind)
{
    return kind_text[static_cast<std::size_t>(kind)];
}

// What a numeric value must be to mean anything to the simulator.
enum class Rule : std::uint8_t { none, above_zero, not_negative };

// The numeric fields of an object template, which expressions may select
// (template object{"ball"}.radius) and each object may give for itself in
// place of its template's. X(word, rule).
#define LANGUAGE_OBJECT_FIELDS(X)                                                                                      \
    X(mass, Rule::above_zero)                                                                                          \
    X(radius, Rule::not_negative)                                                                                      \
    X(damp, Rule::not_negative)                                                                                        \
    X(k, Rule::not_negative)                                                                                           \
    X(tolerance, Rule::none)

// The numeric fields of a connection template, which each connection may
// give for itself. X(word, rule).
#define LANGUAGE_SPRING_FIELDS(X)                                                                                      \
    X(damp, Rule::not_negative)                                                                                        \
    X(k, Rule::not_negative)                                                                                           \
    X(tolerance, Rule::none)

// The settings that stand alone at the top level: air { 0.1 }. X(word, rule).
#define LANGUAGE_SETTINGS(X)                                                                                           \
    X(air, Rule::not_negative)                                                                                         \
    X(dt, Rule::above_zero)

#define LANGUAGE_WORD_OF(word, ...) Word::word,
#define LANGUAGE_RULE_OF(word, rule) rule,

enum class TemplateField : std::uint8_t { LANGUAGE_OBJECT_FIELDS(LANGUAGE_ENUMERATOR) };
inline constexpr std::array template_field_word = {LANGUAGE_OBJECT_FIELDS(LANGUAGE_WORD_OF)};
inline constexpr std::array template_field_rule = {LANGUAGE_OBJECT_FIELDS(LANGUAGE_RULE_OF)};
inline constexpr int template_field_count = static_cast<int>(template_field_word.size());

enum class SpringField : std::uint8_t { LANGUAGE_SPRING_FIELDS(LANGUAGE_ENUMERATOR) };
inline constexpr std::array spring_field_word = {LANGUAGE_SPRING_FIELDS(LANGUAGE_WORD_OF)};
inline constexpr std::array spring_field_rule = {LANGUAGE_SPRING_FIELDS(LANGUAGE_RULE_OF)};
inline constexpr int spring_field_count = static_cast<int>(spring_field_word.size());

enum class Setting : std::uint8_t { LANGUAGE_SETTINGS(LANGUAGE_ENUMERATOR) };
inline constexpr std::array setting_word = {LANGUAGE_SETTINGS(LANGUAGE_WORD_OF)};
inline constexpr std::array setting_rule = {LANGUAGE_SETTINGS(LANGUAGE_RULE_OF)};
inline constexpr int setting_count = static_cast<int>(setting_word.size());

inline constexpr std::string_view text_of(TemplateField f)
{
    return text_of(template_field_word[static_cast<std::size_t>(f)]);
}
inline constexpr std::string_view text_of(SpringField f)
{
    return text_of(spring_field_word[static_cast<std::size_t>(f)]);
}
inline constexpr std::string_view text_of(Setting s)
{
    return text_of(setting_word[static_cast<std::size_t>(s)]);
}

// The camera's view when the document gives none: the generator's own.
struct CameraDefaults {
    double window[2] = {300.0, 300.0};
    double mount[3] = {0.0, 0.0, 10.0};
    double lookat[3] = {0.0, 0.0, 0.0};
};
inline constexpr CameraDefaults camera_defaults{};

// The camera settings' slots; the window's height takes the slot after its width.
enum class CameraSlot : std::uint8_t { window, window_height, mount, lookat, samplerate, orbit };

// What a field's value looks like, and where its result goes.
enum class Shape : std::uint8_t {
    name,              // "text": the block's own name
    template_name,     // "text": the template the block is made from
    definition,        // a constant's expression, of the constant's type
    real,              // an expression of a real, settled as it is read
    vector,            // an expression of a vector, likewise
    truth,             // an expression of true or false, likewise
    position,          // a vector expression that may use object{this}
    velocity,          // likewise
    template_field,    // a real: field `slot` of the object template
    spring_field,      // a real: field `slot` of the connection template
    object_field,      // a real: the object's own field `slot`, in place of its template's
    connection_field,  // a real: the connection's own field `slot`, in place of its template's
    length,            // a real: the spring's rest length
    connect,           // "a", "b": the spring's two objects
    window,            // real, real
    function,          // the vector a variable vector follows
    mount_vector,      // variable vector{"text"}
    mount_vertices,    // vertex{"a"}, vertex{"b"}, ...
    depend,            // connection{ object{"a"}, object{"b"} }, may repeat
};

// Where a block may stand.
enum class Place : std::uint8_t { top, camera };

struct FieldSchema {
    Word key;
    Shape shape;
    bool required = false;       // the block means nothing without it
    std::uint8_t slot = 0;       // the template field, spring field or camera setting it fills
    const char* what = nullptr;  // the value in a type message; "the KEY field" when null
    const char* noun = nullptr;  // in "... block has no NOUN"; the key when null
};

// The kinds of blocks. X(enumerator, text). A block names an item of the
// kind of the same enumerator, but for the triangle, which has no name.
#define LANGUAGE_BLOCKS(X)                                                                                             \
    X(constant_vector, "constant vector")                                                                              \
    X(constant_real, "constant real")                                                                                  \
    X(template_object, "template object")                                                                              \
    X(template_connection, "template connection")                                                                      \
    X(object, "object")                                                                                                \
    X(connection, "connection")                                                                                        \
    X(camera, "camera")                                                                                                \
    X(template_triangle, "template triangle")                                                                          \
    X(variable_vector, "variable vector")                                                                              \
    X(vertex, "vertex")                                                                                                \
    X(triangle, "triangle")

enum class Block : std::uint8_t { LANGUAGE_BLOCKS(LANGUAGE_ENUMERATOR) };
inline constexpr std::array block_text = {LANGUAGE_BLOCKS(LANGUAGE_TEXT)};
inline constexpr int block_count = static_cast<int>(block_text.size());

struct BlockSchema {
    Block block;
    Word head[2];  // one or two words; Word::other for none
    Kind kind;     // of the name it defines; unused when it defines none
    Place place;
    bool named;  // defines a name, and has no meaning without one
    bool nests;  // holds the camera's nested blocks
    std::span<const FieldSchema> fields;
    Kind template_kind = Kind::template_object;  // what its template field names

    std::string_view text() const { return block_text[static_cast<std::size_t>(block)]; }
    const FieldSchema* field(Word key) const
    {
        for (const FieldSchema& f : fields) {
            if (f.key == key && key != Word::other) {
                return &f;
            }
        }
        return nullptr;
    }
};

namespace fields {

#define LANGUAGE_TEMPLATE_ROW(word, rule) {Word::word, Shape::template_field, false, slot_of(TemplateField::word)},
#define LANGUAGE_OBJECT_ROW(word, rule) {Word::word, Shape::object_field, false, slot_of(TemplateField::word)},
#define LANGUAGE_SPRING_TEMPLATE_ROW(word, rule) {Word::word, Shape::spring_field, false, slot_of(SpringField::word)},
#define LANGUAGE_CONNECTION_ROW(word, rule) {Word::word, Shape::connection_field, false, slot_of(SpringField::word)},

constexpr std::uint8_t slot_of(TemplateField f)
{
    return static_cast<std::uint8_t>(f);
}
constexpr std::uint8_t slot_of(SpringField f)
{
    return static_cast<std::uint8_t>(f);
}
constexpr std::uint8_t slot_of(CameraSlot s)
{
    return static_cast<std::uint8_t>(s);
}

// clang-format off
inline constexpr FieldSchema constant[] = {
    {Word::name, Shape::name},
    {Word::expression, Shape::definition, true},
};
inline constexpr FieldSchema template_object[] = {
    {Word::name, Shape::name},
    LANGUAGE_OBJECT_FIELDS(LANGUAGE_TEMPLATE_ROW)
    {Word::gsource, Shape::truth},
    {Word::grecipient, Shape::truth},
};
inline constexpr FieldSchema template_connection[] = {
    {Word::name, Shape::name},
    LANGUAGE_SPRING_FIELDS(LANGUAGE_SPRING_TEMPLATE_ROW)
};
inline constexpr FieldSchema object[] = {
    {Word::name, Shape::name},
    {Word::template_, Shape::template_name},
    {Word::position, Shape::position, true},
    {Word::velocity, Shape::velocity},
    LANGUAGE_OBJECT_FIELDS(LANGUAGE_OBJECT_ROW)
    {Word::gsource, Shape::truth},
    {Word::grecipient, Shape::truth},
};
inline constexpr FieldSchema connection[] = {
    {Word::name, Shape::name},
    {Word::template_, Shape::template_name},
    {Word::connect, Shape::connect, true, 0, nullptr, "connect field"},
    {Word::length, Shape::length, true},
    LANGUAGE_SPRING_FIELDS(LANGUAGE_CONNECTION_ROW)
};
inline constexpr FieldSchema camera[] = {
    {Word::name, Shape::name},
    {Word::window, Shape::window, false, slot_of(CameraSlot::window)},
    {Word::mount, Shape::vector, false, slot_of(CameraSlot::mount), "the camera mount"},
    {Word::lookat, Shape::vector, false, slot_of(CameraSlot::lookat), "the lookat point"},
    {Word::samplerate, Shape::real, false, slot_of(CameraSlot::samplerate), "the sample rate"},
    {Word::orbit, Shape::truth, false, slot_of(CameraSlot::orbit)},
};
inline constexpr FieldSchema template_triangle[] = {
    {Word::name, Shape::name},
};
inline constexpr FieldSchema variable_vector[] = {
    {Word::name, Shape::name},
    {Word::function, Shape::function, true},
};
inline constexpr FieldSchema vertex[] = {
    {Word::name, Shape::name},
    {Word::mount, Shape::mount_vector, true},
};
inline constexpr FieldSchema triangle[] = {
    {Word::template_, Shape::template_name},
    {Word::mount, Shape::mount_vertices, true},
    {Word::depend, Shape::depend},
};
// clang-format on

#undef LANGUAGE_TEMPLATE_ROW
#undef LANGUAGE_OBJECT_ROW
#undef LANGUAGE_SPRING_TEMPLATE_ROW
#undef LANGUAGE_CONNECTION_ROW

}  // namespace fields

// One row a block kind, in the order of Block.
// clang-format off
inline constexpr std::array<BlockSchema, block_count> block_schemas = {{
    {Block::constant_vector, {Word::constant, Word::vector}, Kind::constant_vector, Place::top, true, false, fields::constant},
    {Block::constant_real, {Word::constant, Word::real}, Kind::constant_real, Place::top, true, false, fields::constant},
    {Block::template_object, {Word::template_, Word::object}, Kind::template_object, Place::top, true, false,
     fields::template_object},
    {Block::template_connection, {Word::template_, Word::connection}, Kind::template_connection, Place::top, true,
     false, fields::template_connection},
    {Block::object, {Word::object, Word::other}, Kind::object, Place::top, true, false, fields::object},
    {Block::connection, {Word::connection, Word::other}, Kind::connection, Place::top, true, false,
     fields::connection, Kind::template_connection},
    {Block::camera, {Word::camera, Word::other}, Kind::camera, Place::top, false, true, fields::camera},
    {Block::template_triangle, {Word::template_, Word::triangle}, Kind::template_triangle, Place::camera, true,
     false, fields::template_triangle},
    {Block::variable_vector, {Word::variable, Word::vector}, Kind::variable_vector, Place::camera, true, false,
     fields::variable_vector},
    {Block::vertex, {Word::vertex, Word::other}, Kind::vertex, Place::camera, true, false, fields::vertex},
    {Block::triangle, {Word::triangle, Word::other}, Kind::camera, Place::camera, false, false, fields::triangle,
     Kind::template_triangle},
}};
// clang-format on

constexpr bool rows_in_order()
{
    for (std::size_t b = 0; b < block_schemas.size(); ++b) {
        if (static_cast<std::size_t>(block_schemas[b].block) != b) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_order(), "block_schemas has one row per Block, in its order");

inline constexpr const BlockSchema& schema_of(Block block)
{
    return block_schemas[static_cast<std::size_t>(block)];
}

// The word that names a field in messages ("the mass of ...").
inline constexpr std::string_view text_of(const FieldSchema& f)
{
    return text_of(f.key);
}

#undef LANGUAGE_WORD_OF
#undef LANGUAGE_RULE_OF

}  // namespace language
