/*
 * Expands one macro list twice, into an enum of ids and into a constant array of rows, so that the
 * number of an id is also the index of its row. row_of() goes from an id to its severity and
 * format by that shared order, and holes() counts the values a format asks for, in a form that can
 * run while the program compiles. The data is constant and made by the compiler, so there is
 * nothing to set up before the first lookup and nothing that threads could change under one
 * another.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Every diagnostic the readers of documents can give, one row each: its
// id, its severity and its message, where each "{}" is filled in order by
// the call that reports it. A check that gives a new message is one row
// here; the number of values a call passes is checked when it compiles.
namespace language {

// The enumerators must be spelled as the second column of the list spells them, because the row
// macro sets that word after `Severity::`. A row with another word there, say `note`, compiles
// only once this enum has a `note` too, and renaming an enumerator means changing each row that
// uses it. As the enum is scoped, words as common as `error` and `warning` do not become names of
// the whole namespace.
enum class Severity : std::uint8_t { error, warning };

// X(id, severity, message)
#define LANGUAGE_DIAGNOSTICS(X)                                                                                        \
    /* the lexer */                                                                                                    \
    X(unexpected_character, error, "unexpected character '{}'")                                                        \
    X(unexpected_byte, error, "unexpected byte {}")                                                                    \
    X(unexpected_bytes, error, "{} unexpected bytes in a row, the first {}")                                           \
    X(word_too_long, error, "word is too long")                                                                        \
    X(quoted_name_not_closed, error, "quoted name is not closed on its line")                                          \
    X(quoted_name_too_long, error, "quoted name is too long")                                                          \
    X(exponent_without_digits, error, "number has an exponent without digits")                                         \
    X(number_runs_into_word, error, "number runs into a word")                                                         \
    X(number_too_long, error, "number is too long")                                                                    \
    X(number_too_large, error, "number {} is beyond 1.8e+308, the largest a double holds: write a smaller one")        \
    X(number_too_small, error,                                                                                         \
      "number {} is below 4.9e-324, the least a double holds above zero: write 0 or a larger one")                     \
    /* expressions */                                                                                                  \
    X(expected, error, "expected {}, found {}")                                                                        \
    X(expected_quoted_name, error, "expected a quoted name, found {}")                                                 \
    X(expected_value, error, "expected a value, found {}")                                                             \
    X(expected_component, error, "expected x, y or z after '.', found {}")                                             \
    X(expected_constant_kind, error, "expected vector or real after constant, found {}")                               \
    X(expected_position, error, "expected position after object{...}., found {}")                                      \
    X(expected_template_object, error, "expected object after template, found {}")                                     \
    X(expected_template_field, error, "expected a template field ({}), found {}")                                      \
    X(expression_too_long, error, "expression is too long")                                                            \
    X(nested_too_deeply, error, "expression is nested too deeply")                                                     \
    X(this_outside_object, error, "object{this} is used outside an object block")                                      \
    X(truth_in_arithmetic, error, "a truth value cannot take part in arithmetic")                                      \
    X(truth_negated, error, "a truth value cannot be negated")                                                         \
    X(truth_has_no_length, error, "a truth value has no length")                                                       \
    X(divide_by_vector, error, "cannot divide by a vector")                                                            \
    X(cross_needs_vectors, error, "the cross product x needs two vectors, found {} and {}")                            \
    X(component_of_non_vector, error, "a component is selected from {}, not from a vector")                            \
    X(vector_component_not_real, error, "a vector component must be a real, not {}")                                   \
    /* blocks and fields */                                                                                            \
    X(wrong_type, error, "{} must be {}, found {}")                                                                    \
    X(defined_twice, error, "{} {} is already defined at line {}")                                                     \
    X(unmatched_close, error, "'}' without a matching '{'")                                                            \
    X(expected_block, error, "expected a block or a setting, found {}")                                                \
    X(unknown_setting, error, "unknown block kind or setting '{}'")                                                    \
    X(setting_not_closed, error, "expected '}' to close the {} setting, found {}")                                     \
    X(block_not_closed_at_end, error, "{} block is not closed: the document ends before its '}'")                      \
    X(block_not_closed_before_block, error, "{} block is not closed: line {} starts another block before its '}'")     \
    X(expected_field_value, error, "expected '{' after field '{}', found {}")                                          \
    X(field_twice, error, "field '{}' is given twice")                                                                 \
    X(unknown_field, error, "unknown field '{}' in a {} block")                                                        \
    X(field_not_closed, error, "expected '}' to close field '{}', found {}")                                           \
    X(expected_field, error, "expected a field name or '}' in the {} block, found {}")                                 \
    X(expected_mount_vector, error, "expected variable vector{...} in the mount, found {}")                            \
    X(expected_vector_after_variable, error, "expected vector after variable, found {}")                               \
    X(expected_mount_vertex, error, "expected vertex{...} in the mount, found {}")                                     \
    X(expected_depend_connection, error, "expected connection{...} in the depend field, found {}")                     \
    X(expected_depend_object, error, "expected object{...} in the depend field, found {}")                             \
    X(block_lacks_field, error, "{} block has no {}")                                                                  \
    X(joins_itself, error, "connection joins object {} to itself")                                                     \
    X(already_joined, error, "objects {} and {} are already joined by the connection at line {}")                      \
    X(length_measures_others, error, "the length measures {}, not the connected objects {} and {}")                    \
    X(follows_nothing, error, "cannot tell which object the variable vector follows")                                  \
    X(triangle_vertex_count, error, "a triangle is mounted on three vertices, not {}")                                 \
    X(triangle_depend_count, error, "a triangle has one depend line for each of its three edges, not {}")              \
    /* values */                                                                                                       \
    X(used_in_own_definition, error, "{} {} is used in its own definition")                                            \
    X(position_without_place, error, "the position of object {} adds a real to a vector and has no place")             \
    X(rest_length_not_positive, error, "the rest length is not greater than zero")                                     \
    X(division_by_zero, error, "division by zero")                                                                     \
    X(overflow, error, "overflow: the value is too large to represent (beyond 1.8e+308): scale its numbers down")      \
    X(breaks_rule, error, "{} is {}; it must be {}")                                                                   \
    X(subnormal, warning,                                                                                              \
      "{} is {}, below the least normal double {}: it keeps only part of its digits; give it a value of normal size")  \
    X(axis_zero, error, "the {} axis {} is a zero vector; give it a direction")                                        \
    X(axes_parallel, error,                                                                                            \
      "the y axis {} is parallel to the x axis {}: they span no plane; turn the y axis away from the x axis")          \
    X(semi_axis_zero, error, "the {} {} is zero: the body is flat; give it a semi-axis other than zero")               \
    X(camera_looks_nowhere, error, "the camera mount is the lookat point: the camera looks nowhere; move one of them") \
    X(setting_disagrees, error, "{} { {} } disagrees with {} { {} } at line {}: give the scene one {}")                \
    /* references */                                                                                                   \
    X(unresolved, error, "no {} named {}{}")                                                                           \
    X(unresolved_near, error, "no {} named {}{}; line {} defines {}: rename one of them")                              \
    X(unresolved_other_kind, error, "no {} named {}{} (there is a {} of that name)")                                   \
    X(template_lacks_field, error, "template object {} has no {}; line {} {}: give the template a {} field")           \
    /* the body's shape */                                                                                             \
    X(semi_axes_negative, error, "the {} {} is {}{}: the body is turned inside out; make the semi-axes positive")      \
    X(basis_not_orthonormal, error, "the basis {}, {}, {} is not orthonormal")                                         \
    X(basis_left_handed, error, "the basis {}, {}, {} is left-handed: the body is turned inside out")                  \
    X(body_too_large, error,                                                                                           \
      "{}, which makes the body {} across: its area and volume overflow; keep the body within {}")                     \
    X(body_too_thin, error,                                                                                            \
      "{}, which makes the body {} long and {} thick: its triangles are too flat to tell from lines; keep it {}")      \
    X(body_too_small, error,                                                                                           \
      "{}, which makes the body {} across: its area and volume underflow; keep the body at least {} across")           \
    /* the surface */                                                                                                  \
    X(no_triangles, error, "the document has no triangles: the body has no surface")                                   \
    X(body_without_triangles, error,                                                                                   \
      "the body {} has no triangles: it has no surface; give its camera block the triangles of its surface")           \
    X(triangle_joins_bodies, error,                                                                                    \
      "the triangle joins the bodies {} and {}: vertex {} is on the second; give a triangle the vertices of one body") \
    X(same_vertex_twice, error, "the triangle is mounted on the same vertex twice")                                    \
    X(vertices_follow_one_object, error, "two vertices of the triangle follow the same object")                        \
    X(depend_object_twice, error, "the depend names object {} twice")                                                  \
    X(depend_not_joined, error, "the depend names objects {}, which no connection joins")                              \
    X(depend_not_an_edge, error, "the depend names objects {}, which are not an edge of this triangle")                \
    X(edge_without_depend, error, "no depend line names the edge between {}")                                          \
    X(triangle_degenerate, error, "the triangle is degenerate: its corners are on one line")                           \
    X(triangle_clockwise, error, "the triangle runs clockwise seen from outside: its normal points toward the centre") \
    X(edge_open, error,                                                                                                \
      "the edge between vertices {} and {} belongs to this triangle only: the surface is not closed")                  \
    X(edge_overused, error, "the edge between vertices {} and {} belongs to {} triangles, not two")                    \
    X(edge_same_way, error,                                                                                            \
      "the edge between vertices {} and {} runs the same way here and in the triangle at line {}: the two are not "    \
      "oriented alike")                                                                                                \
    X(not_a_sphere, error,                                                                                             \
      "the surface{} this triangle belongs to has V - E + F = {}, not 2: it is not a closed sphere-like surface")      \
    /* physics */                                                                                                      \
    X(total_mass_out_of_range, warning,                                                                                \
      "the masses add up to more than {}: the total mass is out of range; make "                                       \
      "the masses lighter")                                                                                            \
    X(step_unknown, warning, "the time step cannot be estimated: {}")                                                  \
    X(springs_hold_nothing, warning,                                                                                   \
      "no spring has a k or a damp above zero: nothing holds the masses together; give the springs a k")               \
    X(step_below_double, error,                                                                                        \
      "dt {} is longer than the longest stable step, {}, of {} ({}): no time step can follow them; make the springs "  \
      "softer or the masses heavier")                                                                                  \
    X(dt_too_long, error, "dt {} is longer than the longest stable step {} of {} ({}); make dt at most {}, or {}")     \
    X(springs_far_from_rest, warning,                                                                                  \
      "{} far from rest, more than {}% longer or shorter than at rest; the farthest, this one, starts at length {}, "  \
      "{} times its rest length {}: the body may fold or burst as the springs let go; give the springs rest lengths "  \
      "near their lengths at the start")                                                                               \
    X(spheres_overlap, warning,                                                                                        \
      "the radius {} of {} is more than half the shortest spring, {}{}: the spheres of joined masses overlap; a "      \
      "radius up to {} fits")                                                                                          \
    X(unjoined_spheres_overlap, warning,                                                                               \
      "the spheres of objects {} and {}{}, which no spring joins, overlap at the start: their centres are {} apart, "  \
      "less than the sum {} of their radii; move the masses apart or make their radii smaller")                        \
    X(bodies_overlap, warning,                                                                                         \
      "{} and {} overlap at the start: the spheres of objects {} and {} have their centres {} apart, less than the "   \
      "sum {} of their radii; move the bodies apart or make their radii smaller")                                      \
    X(centre_left_behind, warning,                                                                                     \
      "the centre object {} has no velocity and stays behind while the body moves ({}); give it the body's "           \
      "velocity at the centre")                                                                                        \
    X(camera_sees_nothing, warning,                                                                                    \
      "the camera sees nothing: the body is behind the camera or cut by its plane; move the mount or turn it "         \
      "toward the body with the lookat point")                                                                         \
    /* the motion, as --simulate runs it */                                                                            \
    X(motion_unbounded, error,                                                                                         \
      "the motion of {} grows without bound: at t {} (step {}) its energy is more than {} times its start; dt {} is "  \
      "too long for it: make dt shorter ({} fits it to the body's start)")                                             \
    X(surface_turns_over, warning,                                                                                     \
      "the surface of {} turns over as it moves: this triangle faces inward at t {} (step {}), {} at most at once; "   \
      "give the springs rest lengths near their lengths at the start")                                                 \
    /* scenes of several documents */                                                                                  \
    X(names_shared, error, "{} is already defined at {}{}: give the bodies of the two documents different prefixes")   \
    X(documents_disagree, error, "{} { {} } disagrees with {} { {} } at {}: give every document the same {}")          \
    X(document_without_body, error,                                                                                    \
      "the document holds no body: it defines no mass (no object block); give the merge documents that each hold a "   \
      "body, as ellipsoid-gen writes them")                                                                            \
    /* values set from the command line */                                                                             \
    X(rename_taken, error,                                                                                             \
      "{} is a body of the document already: renaming {} to {} would give two bodies one prefix; choose another "      \
      "name")

// Keeps the first column and drops the others: `X(division_by_zero, error, "division by zero")`
// leaves `division_by_zero,`. The `...` takes in the severity and the message, which the enum has
// no use for. A message written as several literals on several lines is still one argument, since
// no comma stands between the pieces. The comma at the end of the expansion parts the enumerators,
// and the one left after the last row is allowed in an enum.
#define LANGUAGE_DIAGNOSTIC_ID(id, ...) id,
// The enumerators count up from 0 in the order of the list: unexpected_character is 0,
// unexpected_byte 1, unexpected_bytes 2. A row put in or moved renumbers the rows after it, so a
// number means something within one build only; what is to outlast a build should be the id's
// name. No row can choose its own number, which leaves no gaps, and the lookup by index depends on
// that. Two rows with the same id do not compile. The 16 bits have room for 65536 ids, where 8
// would end at 256.
enum class Diag : std::uint16_t { LANGUAGE_DIAGNOSTICS(LANGUAGE_DIAGNOSTIC_ID) };
#undef LANGUAGE_DIAGNOSTIC_ID

// A plain aggregate, filled by position from the row macro, so its members must stay in the order
// id, severity, format. The id and the format have the same type: exchanging these two
// declarations would still compile, and each row would then hold its message as its id. The views
// own nothing. In the catalogue they point at string literals, which last as long as the program,
// so a row may be copied and its texts kept without a thought for their lifetime.
struct CatalogueRow {
    // The id's own spelling, as "dt_too_long" for Diag::dt_too_long. It is made from the same word
    // as the enumerator, so the two cannot drift apart, and renaming a row changes both. Whatever
    // compares or stores this text sees such a rename as a different diagnostic.
    std::string_view id;
    // Belongs to the id and not to the call that reports it, so a finding that is an error in one
    // case and a warning in another needs two rows. The number checks show this: number_too_small
    // is an error, while subnormal, for a value that is merely short of digits, is a warning with
    // a row of its own.
    Severity severity;
    // The values go in by position, so the order of the holes is part of the agreement with the
    // calls: in defined_twice, "{} {} is already defined at line {}", the line comes third.
    // Rewording a message so that two holes change places means changing its calls as well, and a
    // check of the number of values does not notice, as the count stays the same.
    std::string_view format;
};

// Makes one initialiser of a row: `X(no_triangles, error, "...")` becomes
// `CatalogueRow{"no_triangles", Severity::error, "..."},`. The parameter `severity` replaces only
// the word spelled just so; `Severity` with its capital is another token and stays. `#id` takes
// the id as it is written, while the enum would take what a macro of that name expands to, so an
// id must not also be the name of a macro.
#define LANGUAGE_DIAGNOSTIC_ROW(id, severity, format) CatalogueRow{#id, Severity::severity, format},
// Neither the element type nor the size is written: both are deduced from the initialisers, which
// is why each one names CatalogueRow, and why a new row needs no count kept up by hand. The array
// has to come from the same list as Diag; an element added here alone would shift the rows after
// it away from their ids. `inline` lets the many sources that include the header share one array,
// and `constexpr` lets its formats be read in constant expressions.
inline constexpr std::array catalogue = {LANGUAGE_DIAGNOSTICS(LANGUAGE_DIAGNOSTIC_ROW)};
#undef LANGUAGE_DIAGNOSTIC_ROW

// Finds the row by its index, with no search through the ids. The reference is into the catalogue
// itself and stays good for the whole run, so a caller can hold on to it and need not copy the
// row. With an id known to the compiler the whole lookup is a constant:
// holes(row_of(Diag::wrong_type).format) is 3, for "{} must be {}, found {}", and can stand in a
// static_assert.
inline constexpr const CatalogueRow& row_of(Diag id)
{
    // Diag::unexpected_byte is 1, and element 1 is its row. The cast is needed because a scoped
    // enum does not turn into an index by itself. The index is not checked: an enumerator is
    // within the array by the way both are made, but a Diag cast from some other number need not
    // be, so `id` must be one of the enumerators. In a constant expression the compiler refuses an
    // index outside the array.
    return catalogue[static_cast<std::size_t>(id)];
}

// How many values a message takes: its "{}".
constexpr std::size_t holes(std::string_view format)
{
    // Zero is a proper result and not a failure: "division by zero" has no hole and takes no
    // values, and an empty format gives 0 as well.
    std::size_t count = 0;
    // Going on from `at + 2` steps over both braces of the hole just found; going on from `at`
    // would find the same one for ever. In "expected {}, found {}" the holes are at 9 and 19, and
    // the next search starts at 21, the length of the text, where find gives npos and the loop
    // ends. So a hole at the very end of a message needs no case of its own.
    for (std::size_t at = format.find("{}"); at != std::string_view::npos; at = format.find("{}", at + 2)) {
        // Only an opening brace with the closing one right after it counts. "object{this} is used
        // outside an object block" has none, and in "{} { {} } disagrees with {} { {} } at line
        // {}: give the scene one {}" the spaced braces are text around a hole, which makes 6.
        // Holes that touch count one by one: "no {} named {}{}" has 3, so a call passes a third
        // value even where it has nothing to add there.
        ++count;
    }
    // There is no escape: "{{}}" counts as one hole, so a message cannot show an empty pair of
    // braces as text of its own. A numbered or formatted form such as "{0}" counts as none. A row
    // that used one would seem to take fewer values than its author meant.
    return count;
}

}  // namespace language
