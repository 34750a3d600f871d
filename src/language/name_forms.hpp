#pragma once

#include <string_view>

// The suffixes a body's generated names carry after its prefix. The
// generator writes them inside its literals; the checker reads names back
// through these, so the two agree on one list.
namespace language::name_forms {

inline constexpr std::string_view centre = " center";
inline constexpr std::string_view end1 = " end1";
inline constexpr std::string_view end2 = " end2";
inline constexpr std::string_view vertex = " vx ";  // before a node or pole text
inline constexpr std::string_view arrow = "->";     // between a spring's two end texts
inline constexpr std::string_view triangle = " triangle";
inline constexpr char node_separator = '_';  // stack index, '_', slice index

}  // namespace language::name_forms
