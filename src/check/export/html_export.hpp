#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "check/front_end.hpp"
#include "language/diagnostics.hpp"

namespace check::view {

// What the interactive page shows, as plain data: it knows nothing of the
// document model, so that any reader can fill it.

enum class SpringKind : std::uint8_t { ring, diagonal, across, centre, pole, other };

struct Problem {
    std::string text;  // the whole line exactly as the terminal shows it: "doc.scene:134: error: ..."
    bool warning = false;
    SubjectKind subject = SubjectKind::none;
    std::uint32_t index = 0;  // into masses, springs or triangles (unused for none and constant)
};

// One body of the scene: ranges into the arrays of ViewerData.
struct Body {
    std::string name;
    std::uint32_t first_mass = 0, mass_count = 0;
    std::uint32_t first_triangle = 0, triangle_count = 0;
    std::uint32_t first_spring = 0, spring_count = 0;
};

struct ViewerData {
    std::string title;                                                   // the document's name
    std::vector<float> positions;                                        // 3 per mass (x, y, z), scene coordinates
    std::vector<std::uint32_t> triangles;                                // 3 mass indices each, in vertex order
    std::vector<std::uint32_t> springs;                                  // 2 mass indices each
    std::vector<SpringKind> spring_kinds;                                // one per spring
    std::vector<std::uint8_t> mass_flags, spring_flags, triangle_flags;  // non-zero: has a problem
    std::vector<Body> bodies;                                            // at least one
    std::vector<Problem> problems;
    std::vector<std::string> summary;  // the summary lines exactly as printed on standard output
    bool have_camera = false;
    float mount[3] = {0, 0, 10}, lookat[3] = {0, 0, 0};
    float window[2] = {300, 300};
};

// Writes the page: the embedded viewer with the data in compact typed
// arrays (base64 of little-endian floats and integers). Returns false on a
// stream error.
bool write_html(std::ostream& out, const ViewerData& data);

// Standard base64 (RFC 4648, with padding) of `size` bytes.
std::string base64(const std::uint8_t* bytes, std::size_t size);

// A string as a JSON string literal that is also safe inside an HTML
// script element: no "</script>" or "<!--" can form in it.
std::string json_string(const std::string& text);

}  // namespace check::view
