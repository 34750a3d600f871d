#pragma once

#include <array>
#include <string>
#include <string_view>

// The suffixes a body's generated names carry after its prefix. The
// generator writes them inside its literals; the readers take the names'
// meaning from here, so that the two agree on one list.
namespace language::name_forms {

// The masses that are not lattice nodes, and the vertices and springs.
inline constexpr std::string_view centre = " center";
inline constexpr std::string_view end1 = " end1";
inline constexpr std::string_view end2 = " end2";
inline constexpr std::string_view vertex = " vx ";  // before a node or pole text
inline constexpr std::string_view arrow = "->";     // between a spring's two end texts
inline constexpr std::string_view triangle = " triangle";
inline constexpr char node_separator = '_';  // stack index, '_', slice index

// The definitions that shape, place and move a body.
inline constexpr std::string_view x_axis = " x axis";
inline constexpr std::string_view y_axis = " y axis";
inline constexpr std::string_view width = " width";
inline constexpr std::string_view height = " height";
inline constexpr std::string_view depth = " depth";
inline constexpr std::string_view position = " position";
inline constexpr std::string_view velocity = " velocity";
inline constexpr std::string_view angular_velocity = " angular velocity";
inline constexpr std::string_view pivot = " pivot";
// The semi-axes, in the order of the x, y and z units they scale.
inline constexpr std::array<std::string_view, 3> semi_axes = {width, height, depth};

// The basis calculated from the axes.
inline constexpr std::string_view x_unit = " x unit";
inline constexpr std::string_view y_unit = " y unit";
inline constexpr std::string_view z_unit = " z unit";

// The name of a body's item: its prefix and the form's suffix.
inline std::string named(std::string_view prefix, std::string_view form)
{
    return std::string(prefix).append(form);
}

// The word a suffix gives the item, without its leading space: "width".
constexpr std::string_view word_of(std::string_view form)
{
    return form.substr(1);
}

}  // namespace language::name_forms
