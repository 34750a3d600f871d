#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "check/front_end.hpp"
#include "language/diagnostics.hpp"

namespace check::view {

// What the interactive page shows, as plain data: it knows nothing of the
// document model, so that any reader can fill it.

enum class SpringKind : std::uint8_t { ring, diagonal, across, centre, pole, other };

struct Problem {
    static constexpr std::uint32_t no_body = 0xffffffffu;
    std::string text;  // the whole line exactly as the terminal shows it: "doc.scene:134: error: ..."
    bool warning = false;
    SubjectKind subject = SubjectKind::none;
    std::uint32_t index = 0;  // into masses, springs or triangles (unused for none and constant)
    // What else it is about, beside its element: the other triangles of a
    // faulty edge, the edges (pairs of mass indices) it names or the open
    // edges of its piece, and for a constant the body whose name it bears.
    std::vector<std::uint32_t> triangles;
    std::vector<std::uint32_t> edges;
    std::uint32_t body = no_body;
    bool piece = false;        // about the piece its triangle is on rather than that triangle
    bool body_masses = false;  // about the masses of `body` (their template's field), not the body's shape
    // The masses it is about when its block's own element is not drawn: the
    // placed ends of a connection whose other end has no place.
    std::vector<std::uint32_t> masses;
};

// One body of the scene: ranges into the arrays of ViewerData.
struct Body {
    std::string name;
    std::uint32_t first_mass = 0, mass_count = 0;
    std::uint32_t first_triangle = 0, triangle_count = 0;
    std::uint32_t first_spring = 0, spring_count = 0;
    // What the document defines of it, shown or not.
    std::uint64_t document_masses = 0, document_springs = 0, document_triangles = 0;
    float radius = std::numeric_limits<float>::quiet_NaN();  // of its template's masses; NaN when unknown
};

// What the page reads only to name an element and find one: each mass's
// name and each element's line in the document.
struct ViewerIndex {
    std::vector<std::string> mass_names;
    std::vector<std::uint64_t> mass_lines, spring_lines, triangle_lines;
    // The springs whose name is not the generator's "A->B" of their ends,
    // which the page then names by their ends.
    std::vector<std::uint32_t> unnamed_springs;
    // The values a pick shows, one per mass or spring, NaN where the
    // document gives none: each mass's mass and radius, each spring's k,
    // damp and rest length (NaN too where the rest length is the length at
    // the start).
    std::vector<float> mass_values, mass_radii;
    std::array<std::vector<float>, 3> velocity;  // each mass's at the start, by axis; NaN where it gives none
    std::vector<float> spring_k, spring_damp, spring_rest;
    // The vertices that stand on a drawn mass, by name, and that mass.
    std::vector<std::string> vertex_names;
    std::vector<std::uint64_t> vertex_masses;
    // The constants, by name, with their line and value.
    struct Constant {
        std::string name;
        std::uint64_t line = 0;
        int size = 0;  // 1 a real, 3 a vector, 0 of no known value
        float value[3] = {0, 0, 0};
        // A line that names it, and the element (mass, spring or triangle
        // index) whose block holds that line, if any.
        struct Use {
            std::uint64_t line = 0;
            SubjectKind element = SubjectKind::none;
            std::uint32_t index = 0;
        };
        std::vector<Use> uses;        // the first lines that name it, in order
        std::uint64_t use_count = 0;  // every line that names it
    };
    std::vector<Constant> constants;
};

// The simulated motion, played back: states kept evenly over the steps,
// each mass's position quantised to 16 bits a coordinate against the box
// of every position kept.
struct Motion {
    bool present = false;
    double dt = 0.0;
    std::uint64_t steps = 0;
    std::uint64_t wanted = 0;                // the states the page would keep, had it room
    std::vector<std::uint64_t> frame_steps;  // the step of each state kept
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    std::vector<std::uint16_t> positions;  // 3 a mass a state, state by state
    struct Mark {
        std::uint64_t step = 0;
        bool unbounded = false;  // else a triangle turned over
        std::string body;        // as messages name it
    };
    std::vector<Mark> marks;
};

// The states of the motion a page keeps for `masses` masses: at most
// max_motion_frames, fewer where they would grow the page past
// motion_bytes, none where two would.
inline constexpr std::uint64_t max_motion_frames = 100;
inline constexpr std::uint64_t motion_bytes = 40'000'000;
std::uint64_t motion_frames(std::uint64_t masses);

struct ViewerData {
    std::string title;                                                   // the document's name
    std::vector<float> positions;                                        // 3 per mass (x, y, z), scene coordinates
    std::vector<std::uint32_t> triangles;                                // 3 mass indices each, in vertex order
    std::vector<std::uint32_t> springs;                                  // 2 mass indices each, in connect order
    std::vector<SpringKind> spring_kinds;                                // one per spring
    std::vector<std::uint8_t> mass_flags, spring_flags, triangle_flags;  // non-zero: has a problem
    std::vector<std::uint32_t> open_edges;                               // 2 mass indices each: in one triangle only
    std::vector<Body> bodies;                                            // at least one
    std::vector<Problem> problems;
    std::vector<std::string> summary;  // the summary lines exactly as printed on standard output
    bool have_camera = false;
    float mount[3] = {0, 0, 10}, lookat[3] = {0, 0, 0};
    float window[2] = {300, 300};
    // What the document defines, shown or not.
    std::uint64_t document_masses = 0, document_springs = 0, document_triangles = 0;
    ViewerIndex index;
    Motion motion;
};

// Writes the page: the embedded viewer with the data in compact typed
// arrays (base64 of little-endian floats and integers), and the index
// apart, which the page parses only when asked to name or find an
// element. Returns false on a stream error.
bool write_html(std::ostream& out, const ViewerData& data);

// The first bytes of every page written: the viewer's own first line.
inline constexpr std::string_view page_heading = "<!doctype html>";

// Lines as the page reads them, in base64: runs of equal steps from the
// line before (the first from 0), each as the step, a zigzag varint (seven
// bits a byte, least first), and the run's length, a varint.
std::string line_steps(const std::vector<std::uint64_t>& lines);

// Standard base64 (RFC 4648, with padding) of `size` bytes.
std::string base64(const std::uint8_t* bytes, std::size_t size);

// A string as a JSON string literal that is also safe inside an HTML
// script element: no "</script>" or "<!--" can form in it.
std::string json_string(const std::string& text);

}  // namespace check::view
