/*
 * Writes the interactive page by streaming the embedded viewer text and filling four marked slots
 * in it: plain text, data, index and motion. write_html finds the slots in the order they stand in
 * the page and gives each to its own writer, so page and writers must agree on that order and on
 * the layout of the JSON. Bulky arrays go out as base64 of little-endian bytes or as runs, while
 * names and problem texts pass through json_string or html_text according to where they land. The
 * only state kept between calls is the page text, joined once on first use.
 */
#include "check/export/html_export.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace check::view {

// The page, embedded at build time from viewer.html, in pieces.
extern const std::string_view viewer_page_pieces[];
extern const std::size_t viewer_page_piece_count;

namespace {

// Where the page takes, in this order: the problems and the summary as
// text for a browser without JavaScript, and its data and its index, the
// texts of its two data script elements.
constexpr std::string_view text_marker = "@VIEWER_TEXT@";
constexpr std::string_view data_marker = "@VIEWER_DATA@";
constexpr std::string_view index_marker = "@VIEWER_INDEX@";
constexpr std::string_view motion_marker = "@VIEWER_MOTION@";

// Text as HTML element content.
std::string html_text(const std::string& text)
{
    // Quotes pass unchanged, so the result suits text between tags but not an attribute value.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The problems' lines and the summary, each name isolated from the text
// about it, as the terminal prints them.
void write_text(std::ostream& out, const ViewerData& data)
{
    out << "<h2>Problems</h2>\n<pre>";
    for (const Problem& p : data.problems) {
        out << "<bdi>" << html_text(p.text) << "</bdi>\n";
    }
    if (data.problems.empty()) {
        out << "none\n";
    }
    out << "</pre>\n<h2>Summary</h2>\n<pre>";
    for (const std::string& line : data.summary) {
        out << "<bdi>" << html_text(line) << "</bdi>\n";
    }
    out << "</pre>";
}

// The pieces are joined before any search, since a marker could lie across the border of two
// pieces. The static local builds the text on the first call, and later calls get a reference to
// the same string.
const std::string& page_text()
{
    static const std::string text = [] {
        std::string t;
        for (std::size_t i = 0; i < viewer_page_piece_count; ++i) {
            t += viewer_page_pieces[i];
        }
        return t;
    }();
    return text;
}

// The bytes of numbers in little-endian order, whatever the machine's.
template <typename T>
std::vector<std::uint8_t> little_endian(const std::vector<T>& values)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * sizeof(T));
    for (const T& value : values) {
        // Only the low sizeof(T) bytes of these 32 bits are sent, so T must be float or a type of
        // at most 4 bytes. A SpringKind gives one byte, and the float 1.0 (0x3f800000) gives 00 00
        // 80 3f.
        std::uint32_t bits = 0;
        if constexpr (std::is_same_v<T, float>) {
            bits = std::bit_cast<std::uint32_t>(value);
        } else {
            bits = static_cast<std::uint32_t>(value);
        }
        for (std::size_t k = 0; k < sizeof(T); ++k) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
        }
    }
    return bytes;
}

template <typename T>
std::string encoded(const std::vector<T>& values)
{
    const std::vector<std::uint8_t> bytes = little_endian(values);
    return '"' + base64(bytes.data(), bytes.size()) + '"';
}

// The fewest bytes that hold every mass index: 2, 3 or 4.
int index_width(std::size_t masses)
{
    // Indices run to masses - 1, so 65536 masses still fit two bytes (largest index 0xffff) and
    // 65537 need three.
    return masses <= 0x10000 ? 2 : masses <= 0x1000000 ? 3 : 4;
}

// Mass indices in `width` bytes each, little-endian.
std::string packed(const std::vector<std::uint32_t>& values, int width)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * static_cast<std::size_t>(width));
    // With width 3 the index 0x010203 becomes 03 02 01. Bytes above the width are dropped, so the
    // width must come from index_width for the number of masses indexed.
    for (const std::uint32_t value : values) {
        for (int k = 0; k < width; ++k) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
        }
    }
    return '"' + base64(bytes.data(), bytes.size()) + '"';
}

// The indices whose flag is set, as 32-bit integers.
std::string flagged(const std::vector<std::uint8_t>& flags)
{
    // Flags {0, 1, 0, 1} give the indices 1 and 3. They take 4 bytes each, whatever width the
    // triangles and springs use.
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] != 0) {
            indices.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return encoded(indices);
}

// Nine significant digits are enough to read the same float back. JSON has no NaN or infinity, so
// both become null, and a reader must expect null wherever a value can be unknown.
std::string number(float x)
{
    if (!std::isfinite(x)) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(x));
    return text;
}

std::string numbers(const float* values, int count)
{
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            list += ',';
        }
        list += number(values[i]);
    }
    return list + ']';
}

std::string integers(const std::vector<std::uint32_t>& values)
{
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            list += ',';
        }
        list += std::to_string(values[i]);
    }
    list += ']';
    return list;
}

// Written as first and count, not first and end: masses 4, 5 and 6 give [4,3].
std::string range(std::uint32_t first, std::uint32_t count)
{
    return '[' + std::to_string(first) + ',' + std::to_string(count) + ']';
}

const char* subject_name(SubjectKind subject)
{
    switch (subject) {
    case SubjectKind::mass:
        return "mass";
    case SubjectKind::spring:
        return "spring";
    case SubjectKind::triangle:
        return "triangle";
    case SubjectKind::constant:
        return "constant";
    case SubjectKind::none:
        break;
    }
    return "none";
}

void write_data(std::ostream& out, const ViewerData& data)
{
    out << "{\"title\":" << json_string(data.title);
    out << ",\n\"camera\":{\"given\":" << (data.have_camera ? "true" : "false")
        << ",\"mount\":" << numbers(data.mount, 3) << ",\"lookat\":" << numbers(data.lookat, 3)
        << ",\"window\":" << numbers(data.window, 2) << '}';
    // One width, taken from the number of masses with positions here, serves triangles and springs
    // alike, and goes out as indexBytes so that the page can unpack them. The open edges and the
    // flagged lists stay at 4 bytes an index.
    const int width = index_width(data.positions.size() / 3);
    out << ",\n\"positions\":" << encoded(data.positions);
    out << ",\n\"indexBytes\":" << width;
    out << ",\n\"triangles\":" << packed(data.triangles, width);
    out << ",\n\"springs\":" << packed(data.springs, width);
    out << ",\n\"kinds\":" << encoded(data.spring_kinds);
    out << ",\n\"open\":" << encoded(data.open_edges);
    out << ",\n\"document\":{\"masses\":" << data.document_masses << ",\"springs\":" << data.document_springs
        << ",\"triangles\":" << data.document_triangles << '}';
    out << ",\n\"flagged\":{\"masses\":" << flagged(data.mass_flags) << ",\"springs\":" << flagged(data.spring_flags)
        << ",\"triangles\":" << flagged(data.triangle_flags) << '}';
    out << ",\n\"bodies\":[";
    for (std::size_t i = 0; i < data.bodies.size(); ++i) {
        const Body& b = data.bodies[i];
        out << (i == 0 ? "" : ",") << "{\"name\":" << json_string(b.name)
            << ",\"masses\":" << range(b.first_mass, b.mass_count)
            << ",\"triangles\":" << range(b.first_triangle, b.triangle_count)
            << ",\"springs\":" << range(b.first_spring, b.spring_count)
            << ",\"document\":{\"masses\":" << b.document_masses << ",\"springs\":" << b.document_springs
            << ",\"triangles\":" << b.document_triangles << "},\"radius\":" << number(b.radius) << '}';
    }
    out << "],\n\"problems\":[";
    for (std::size_t i = 0; i < data.problems.size(); ++i) {
        const Problem& p = data.problems[i];
        out << (i == 0 ? "" : ",\n") << "{\"text\":" << json_string(p.text)
            << ",\"warning\":" << (p.warning ? "true" : "false") << ",\"subject\":\"" << subject_name(p.subject)
            << "\",\"index\":" << p.index;
        // The optional fields from here on are written only when they hold something, so a reader
        // has to take a missing one as empty or false, and a missing body as no_body.
        if (!p.triangles.empty()) {
            out << ",\"triangles\":" << integers(p.triangles);
        }
        if (!p.edges.empty()) {
            out << ",\"edges\":" << integers(p.edges);
        }
        if (p.piece) {
            out << ",\"piece\":true";
        }
        if (p.body_masses) {
            out << ",\"bodyMasses\":true";
        }
        if (!p.masses.empty()) {
            out << ",\"masses\":" << integers(p.masses);
        }
        if (p.body != Problem::no_body) {
            out << ",\"body\":" << p.body;
        }
        out << '}';
    }
    out << "],\n\"summary\":[";
    for (std::size_t i = 0; i < data.summary.size(); ++i) {
        out << (i == 0 ? "" : ",\n") << json_string(data.summary[i]);
    }
    out << "]}";
}

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0:
// no overlong form, no surrogate, nothing above U+10FFFF.
std::size_t utf8_sequence(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned lead = byte(0);
    // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so none of
    // them counts as a lead byte; nor does a lone 80..BF.
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                               : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                              : 0;
    // This test comes before any look at byte(1) or later, since a sequence cut off by the end of
    // the text would otherwise be read past that end.
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    // The second byte's range depends on the first; the others are 80..BF.
    const unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    // E0 needs at least A0 and F0 at least 90 to rule out overlong forms; ED stops at 9F before
    // the surrogates and F4 at 8F before U+110000. So ED 9F BF is accepted and ED A0 80 is
    // refused.
    const unsigned high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xbf) {
            return 0;
        }
    }
    return length;
}

// A name of the generator's node form, "P i_j", as its prefix and indices.
bool node_name(const std::string& name, std::string_view& prefix, unsigned long& i, unsigned long& j)
{
    // The last space ends the prefix, which may itself hold spaces: "left arm 2_10" gives "left
    // arm", 2 and 10. The underscore is sought from that space on, so one inside the prefix does
    // not mislead the split.
    const std::size_t space = name.rfind(' ');
    const std::size_t bar = name.find('_', space == std::string::npos ? 0 : space);
    if (space == std::string::npos || space == 0 || bar == std::string::npos) {
        return false;
    }
    const char* end = name.data() + name.size();
    const auto [after_i, error_i] = std::from_chars(name.data() + space + 1, name.data() + bar, i);
    const auto [after_j, error_j] = std::from_chars(name.data() + bar + 1, end, j);
    prefix = std::string_view(name).substr(0, space);
    // Only a name that its parts write again exactly.
    return error_i == std::errc() && error_j == std::errc() && after_i == name.data() + bar && after_j == end &&
           name == std::string(prefix) + ' ' + std::to_string(i) + '_' + std::to_string(j);
}

// The masses' names: runs of "P i_j", "P i_j+1" ... as [P, i, j, count],
// any other name as itself.
void write_names(std::ostream& out, const std::vector<std::string>& names)
{
    out << '[';
    for (std::size_t k = 0; k < names.size();) {
        out << (k == 0 ? "" : ",");
        std::string_view prefix;
        unsigned long i = 0, j = 0;
        if (!node_name(names[k], prefix, i, j)) {
            out << json_string(names[k]);
            ++k;
            continue;
        }
        std::size_t count = 1;
        std::string_view p;
        unsigned long a = 0, b = 0;
        // Each further name must carry the run on without a gap: "P 2_0", "P 2_1", "P 2_2" become
        // ["P",2,0,3], while a following "P 2_4" or "P 3_0" starts a new entry.
        while (k + count < names.size() && node_name(names[k + count], p, a, b) && p == prefix && a == i &&
               b == j + count) {
            ++count;
        }
        out << '[' << json_string(std::string(prefix)) << ',' << i << ',' << j << ',' << count << ']';
        k += count;
    }
    out << ']';
}

// Values as runs of equal ones, [value, count] each, null for NaN: the
// masses of one template and the springs of one share theirs.
void write_runs(std::ostream& out, const std::vector<float>& values)
{
    out << '[';
    for (std::size_t k = 0; k < values.size();) {
        std::size_t count = 1;
        const bool nan = std::isnan(values[k]);
        // NaN compares unequal to itself, so without its own test each NaN would make a run of
        // one. The values 2, 2, NaN, NaN, NaN become [[2,2],[null,3]].
        while (k + count < values.size() && (nan ? std::isnan(values[k + count]) : values[k + count] == values[k])) {
            ++count;
        }
        out << (k == 0 ? "[" : ",[") << number(values[k]) << ',' << count << ']';
        k += count;
    }
    out << ']';
}

// Each list keeps the order of its elements, so that the page can match names, lines and values by
// position once the runs are unfolded.
void write_index(std::ostream& out, const ViewerIndex& index)
{
    out << "{\"masses\":{\"names\":";
    write_names(out, index.mass_names);
    out << ",\n\"lines\":\"" << line_steps(index.mass_lines) << "\",\"mass\":";
    write_runs(out, index.mass_values);
    out << ",\"radius\":";
    write_runs(out, index.mass_radii);
    out << ",\"velocity\":[";
    for (int k = 0; k < 3; ++k) {
        out << (k == 0 ? "" : ",");
        write_runs(out, index.velocity[k]);
    }
    out << ']';
    out << "},";
    out << "\n\"springs\":{\"lines\":\"" << line_steps(index.spring_lines)
        << "\",\"unnamed\":" << encoded(index.unnamed_springs) << ",\"k\":";
    write_runs(out, index.spring_k);
    out << ",\"damp\":";
    write_runs(out, index.spring_damp);
    out << ",\"rest\":";
    write_runs(out, index.spring_rest);
    out << "},";
    out << "\n\"triangles\":{\"lines\":\"" << line_steps(index.triangle_lines) << "\"},";
    out << "\n\"vertices\":{\"names\":";
    write_names(out, index.vertex_names);
    // These are mass indices, not lines, but steps suit them as well: vertices on consecutive
    // masses collapse into a run of step 1.
    out << ",\"masses\":\"" << line_steps(index.vertex_masses) << "\"},";
    out << "\n\"constants\":[";
    for (std::size_t k = 0; k < index.constants.size(); ++k) {
        const ViewerIndex::Constant& c = index.constants[k];
        // A size of 1 gives a bare number and 3 a list, so the shape of the third entry tells a
        // real from a vector; null stands for a value that is not known.
        out << (k == 0 ? "[" : ",[") << json_string(c.name) << ',' << c.line << ','
            << (c.size == 0   ? "null"
                : c.size == 1 ? number(c.value[0])
                              : numbers(c.value, 3))
            << ']';
    }
    out << "]}";
}

// The motion, apart from the data, so that the first frame need not wait
// for it: null when there is none.
void write_motion(std::ostream& out, const Motion& motion)
{
    if (!motion.present) {
        out << "null";
        return;
    }
    // Each 16-bit coordinate is split low byte first by hand, so the page is the same whatever the
    // byte order of the machine that writes it. The box, low and high, has to go along: without it
    // the quantised values cannot be turned back into positions.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 * motion.positions.size());
    for (const std::uint16_t q : motion.positions) {
        bytes.push_back(static_cast<std::uint8_t>(q));
        bytes.push_back(static_cast<std::uint8_t>(q >> 8));
    }
    char dt[32];
    std::snprintf(dt, sizeof dt, "%.9g", motion.dt);
    out << "{\"dt\":" << dt << ",\"steps\":" << motion.steps << ",\"wanted\":" << motion.wanted << ",\"frameSteps\":[";
    for (std::size_t k = 0; k < motion.frame_steps.size(); ++k) {
        out << (k == 0 ? "" : ",") << motion.frame_steps[k];
    }
    out << "],\"low\":" << numbers(motion.low, 3) << ",\"high\":" << numbers(motion.high, 3) << ",\"marks\":[";
    for (std::size_t k = 0; k < motion.marks.size(); ++k) {
        const Motion::Mark& m = motion.marks[k];
        out << (k == 0 ? "" : ",") << "{\"step\":" << m.step << ",\"what\":\"" << (m.unbounded ? "unbounded" : "turned")
            << "\",\"body\":" << json_string(m.body) << '}';
    }
    out << "],\n\"positions\":\"" << base64(bytes.data(), bytes.size()) << "\"}";
}

}  // namespace

// Six bytes a mass become 8 in base64, so 40,000,000 bytes hold 100 states up to 50,000 masses, 50
// at 100,000 and 2 at 2,500,000. Beyond that only one state would fit, which shows no motion, and
// the answer is 0. Counting at least one mass avoids a division by zero.
std::uint64_t motion_frames(std::uint64_t masses)
{
    // A state takes two bytes a coordinate, in base64 four thirds of that.
    const std::uint64_t per_frame = 8 * std::max<std::uint64_t>(masses, 1);
    const std::uint64_t room = motion_bytes / per_frame;
    return room < 2 ? 0 : std::min(room, max_motion_frames);
}

std::string line_steps(const std::vector<std::uint64_t>& lines)
{
    std::vector<std::uint8_t> bytes;
    // The top bit of a byte tells that more follow: 300 goes out as ac 02.
    const auto varint = [&](std::uint64_t value) {
        while (value >= 0x80) {
            bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    };
    std::uint64_t last = 0;
    for (std::size_t k = 0; k < lines.size();) {
        // The step as a signed number, zigzagged: 0, -1, 1, -2 ... as 0, 1, 2, 3 ...
        const std::uint64_t step = lines[k] - last;
        std::size_t count = 1;
        while (k + count < lines.size() && lines[k + count] - lines[k + count - 1] == step) {
            ++count;
        }
        // The unsigned subtraction wraps when a line lies before the last one, and its top bit
        // then acts as the sign: a step of -1 gives 1 and a step of 1 gives 2, so small steps back
        // stay short too.
        varint((step << 1) ^ (0 - (step >> 63)));
        varint(count);
        last = lines[k + count - 1];
        k += count;
    }
    return base64(bytes.data(), bytes.size());
}

std::string base64(const std::uint8_t* bytes, std::size_t size)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int k = 3; k >= 0; --k) {
            text += digits[(group >> (6 * k)) & 63];
        }
    }
    if (i < size) {
        // One byte left over gives two digits and "==", two give three digits and "=": the single
        // byte 4d becomes "TQ==".
        const bool two = i + 1 < size;
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += two ? digits[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = utf8_sequence(text, at);
            // A byte that starts no whole sequence stands for one character it cannot be.
            out += length == 0 ? std::string_view("\xef\xbf\xbd") : std::string_view(text).substr(at, length);
            // Moving on by a single byte after a bad one lets the text recover at the next whole
            // character.
            at += length == 0 ? 1 : length;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
            out += escape;
        } else {
            out += c;
        }
        ++at;
    }
    return out + '"';
}

bool write_html(std::ostream& out, const ViewerData& data)
{
    const std::string& page = page_text();
    // Each marker is sought from the place of the one before, and a failed search passes npos on,
    // so a single test covers these three before anything is written.
    const std::size_t text_at = page.find(text_marker);
    const std::size_t at = text_at == std::string::npos ? text_at : page.find(data_marker, text_at);
    const std::size_t index_at = at == std::string::npos ? at : page.find(index_marker, at);
    if (index_at == std::string::npos) {
        return false;  // a page built without its data slots
    }
    out.write(page.data(), static_cast<std::streamsize>(text_at));
    write_text(out, data);
    const std::size_t after_text = text_at + text_marker.size();
    out.write(page.data() + after_text, static_cast<std::streamsize>(at - after_text));
    write_data(out, data);
    const std::size_t between = at + data_marker.size();
    out.write(page.data() + between, static_cast<std::streamsize>(index_at - between));
    write_index(out, data.index);
    const std::size_t after_index = index_at + index_marker.size();
    const std::size_t motion_at = page.find(motion_marker, after_index);
    if (motion_at == std::string::npos) {
        return false;
    }
    out.write(page.data() + after_index, static_cast<std::streamsize>(motion_at - after_index));
    write_motion(out, data.motion);
    const std::size_t rest = motion_at + motion_marker.size();
    out.write(page.data() + rest, static_cast<std::streamsize>(page.size() - rest));
    // Flushing first lets an error in writing out buffered bytes show in the stream state that is
    // returned.
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace check::view
