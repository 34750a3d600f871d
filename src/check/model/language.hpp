#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The scene language as one description: its words, the kinds of named
// items, the fields and the shapes of their values, and the blocks that
// hold them. The reader, the model and the messages all take their words
// from here; a new block kind or field is a row below.
namespace check {

// Reserved words, resolved once by the lexer. Every word the grammar names
// has a code; any other word is `Word::other`.
enum class Word : std::uint8_t {
    other,
    // heads and references
    constant,
    vector,
    real,
    template_,
    object,
    connection,
    camera,
    triangle,
    variable,
    vertex,
    this_,
    true_,
    false_,
    x,
    y,
    z,
    position,
    // fields not named above
    name,
    velocity,
    connect,
    length,
    expression,
    function,
    mount,
    depend,
    mass,
    radius,
    damp,
    k,
    tolerance,
    gsource,
    grecipient,
    window,
    lookat,
    samplerate,
    orbit,
    // settings
    air,
    dt,
};
inline constexpr int word_count = static_cast<int>(Word::dt) + 1;

inline constexpr std::array<std::string_view, word_count> word_text = {
    "",           "constant", "vector", "real",       "template", "object", "connection", "camera",
    "triangle",   "variable", "vertex", "this",       "true",     "false",  "x",          "y",
    "z",          "position", "name",   "velocity",   "connect",  "length", "expression", "function",
    "mount",      "depend",   "mass",   "radius",     "damp",     "k",      "tolerance",  "gsource",
    "grecipient", "window",   "lookat", "samplerate", "orbit",    "air",    "dt",
};

// The code of a word, or Word::other.
Word word_of(std::string_view text);

// The kinds of named items, each with its own name table.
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

inline constexpr std::array<const char*, kind_count> kind_text = {
    "constant vector",
    "constant real",
    "template object",
    "template connection",
    "template triangle",
    "object",
    "connection",
    "variable vector",
    "vertex",
    "camera",
};
inline const char* kind_name(Kind kind)
{
    return kind_text[static_cast<std::size_t>(kind)];
}

// The numeric fields of an object template, which expressions may select
// (template object{"ball"}.radius) and objects may override.
enum class TemplateField : std::uint8_t { mass, radius, damp, k, tolerance };
inline constexpr int template_field_count = 5;
inline constexpr std::array<Word, template_field_count> template_field_word = {
    Word::mass, Word::radius, Word::damp, Word::k, Word::tolerance};
inline constexpr std::array<const char*, template_field_count> template_field_text = {
    "mass", "radius", "damp", "k", "tolerance"};

// The numeric fields of a connection template.
enum class SpringField : std::uint8_t { damp, k, tolerance };
inline constexpr int spring_field_count = 3;
inline constexpr std::array<const char*, spring_field_count> spring_field_text = {"damp", "k", "tolerance"};

// The camera's view when the document gives none: the generator's own.
struct CameraDefaults {
    double window[2] = {300.0, 300.0};
    double mount[3] = {0.0, 0.0, 10.0};
    double lookat[3] = {0.0, 0.0, 0.0};
};
inline constexpr CameraDefaults camera_defaults{};

// What a field's value looks like, and where its result goes.
enum class Shape : std::uint8_t {
    name,            // "text": the block's own name
    template_name,   // "text": the template the block is made from
    definition,      // a constant's expression, of the constant's type
    real,            // an expression of a real, settled as it is read
    vector,          // an expression of a vector, likewise
    truth,           // an expression of true or false, likewise
    position,        // a vector expression that may use object{this}
    velocity,        // likewise
    template_field,  // a real that becomes a field of the template or object
    spring_field,    // a real that becomes a field of the connection template
    length,          // a real: the spring's rest length
    connect,         // "a", "b": the spring's two objects
    window,          // real, real
    function,        // the vector a variable vector follows
    mount_vector,    // variable vector{"text"}
    mount_vertices,  // vertex{"a"}, vertex{"b"}, ...
    depend,          // connection{ object{"a"}, object{"b"} }, may repeat
};

// Where a block may stand.
enum class Place : std::uint8_t { top, camera };

struct FieldSchema {
    Word key;
    Shape shape;
    bool required = false;
    std::uint8_t slot = 0;       // the template field, spring field or camera setting it fills
    const char* what = nullptr;  // the value in a type message; "the KEY field" when null
};

struct BlockSchema {
    Word head[2];  // one or two words; Word::other for none
    Kind kind;
    Place place;
    bool named;  // has a name field, which is required
    bool nests;  // holds the camera's nested blocks
    std::array<FieldSchema, 12> fields;
    int field_count;
    Kind template_kind = Kind::template_object;  // what its template field names
};

// The camera settings' slots; the window's height takes the slot after its width.
enum class CameraSlot : std::uint8_t { window, window_height, mount, lookat, samplerate, orbit };

// clang-format off
inline constexpr std::array<BlockSchema, 11> block_schemas = {{
    {{Word::constant, Word::vector}, Kind::constant_vector, Place::top, true, false,
     {{{Word::name, Shape::name}, {Word::expression, Shape::definition, true}}}, 2},
    {{Word::constant, Word::real}, Kind::constant_real, Place::top, true, false,
     {{{Word::name, Shape::name}, {Word::expression, Shape::definition, true}}}, 2},
    {{Word::template_, Word::object}, Kind::template_object, Place::top, true, false,
     {{{Word::name, Shape::name},
       {Word::mass, Shape::template_field, false, 0}, {Word::radius, Shape::template_field, false, 1},
       {Word::damp, Shape::template_field, false, 2}, {Word::k, Shape::template_field, false, 3},
       {Word::tolerance, Shape::template_field, false, 4},
       {Word::gsource, Shape::truth}, {Word::grecipient, Shape::truth}}}, 8},
    {{Word::template_, Word::connection}, Kind::template_connection, Place::top, true, false,
     {{{Word::name, Shape::name}, {Word::damp, Shape::spring_field, false, 0},
       {Word::k, Shape::spring_field, false, 1}, {Word::tolerance, Shape::spring_field, false, 2}}}, 4},
    {{Word::object, Word::other}, Kind::object, Place::top, true, false,
     {{{Word::name, Shape::name}, {Word::template_, Shape::template_name},
       {Word::position, Shape::position, true}, {Word::velocity, Shape::velocity},
       {Word::mass, Shape::real}, {Word::radius, Shape::real}, {Word::damp, Shape::real}, {Word::k, Shape::real},
       {Word::tolerance, Shape::real}, {Word::gsource, Shape::truth}, {Word::grecipient, Shape::truth}}}, 11},
    {{Word::connection, Word::other}, Kind::connection, Place::top, true, false,
     {{{Word::name, Shape::name}, {Word::template_, Shape::template_name},
       {Word::connect, Shape::connect, true}, {Word::length, Shape::length, true},
       {Word::damp, Shape::real}, {Word::k, Shape::real}, {Word::tolerance, Shape::real}}}, 7,
     Kind::template_connection},
    {{Word::camera, Word::other}, Kind::camera, Place::top, false, true,
     {{{Word::name, Shape::name},
       {Word::window, Shape::window, false, static_cast<std::uint8_t>(CameraSlot::window)},
       {Word::mount, Shape::vector, false, static_cast<std::uint8_t>(CameraSlot::mount), "the camera mount"},
       {Word::lookat, Shape::vector, false, static_cast<std::uint8_t>(CameraSlot::lookat), "the lookat point"},
       {Word::samplerate, Shape::real, false, static_cast<std::uint8_t>(CameraSlot::samplerate), "the sample rate"},
       {Word::orbit, Shape::truth, false, static_cast<std::uint8_t>(CameraSlot::orbit)}}}, 6},
    {{Word::template_, Word::triangle}, Kind::template_triangle, Place::camera, true, false,
     {{{Word::name, Shape::name}}}, 1},
    {{Word::variable, Word::vector}, Kind::variable_vector, Place::camera, true, false,
     {{{Word::name, Shape::name}, {Word::function, Shape::function, true}}}, 2},
    {{Word::vertex, Word::other}, Kind::vertex, Place::camera, true, false,
     {{{Word::name, Shape::name}, {Word::mount, Shape::mount_vector, true}}}, 2},
    {{Word::triangle, Word::other}, Kind::connection /* unnamed: not a kind of name */, Place::camera, false, false,
     {{{Word::template_, Shape::template_name}, {Word::mount, Shape::mount_vertices, true},
       {Word::depend, Shape::depend}}}, 3, Kind::template_triangle},
}};
// clang-format on

// The index of the triangle schema, the one block that carries no name.
inline constexpr int triangle_schema = 10;

// The settings that stand alone at the top level: air { 0.1 }.
enum class Setting : std::uint8_t { air, dt };
inline constexpr int setting_count = 2;
inline constexpr std::array<Word, setting_count> setting_word = {Word::air, Word::dt};

}  // namespace check
