/*
 * Takes a generated document apart in one pass over its lines, using tab depth instead of a
 * grammar. The scan collects a block's lines and name until its closing brace, then hands the
 * block to a second step that turns connections, triangles, variable vectors and vertices into
 * typed records. Other kinds stay as plain blocks, which the lookup methods find by kind or name.
 */
#include "support/document_scan.hpp"

#include <stdexcept>
#include <tuple>

namespace testing_support {

namespace {

// A line of nothing but tabs becomes empty. The scan also takes the number of characters removed
// as the line's depth.
std::string strip_tabs(const std::string& line)
{
    const std::size_t begin = line.find_first_not_of('\t');
    return begin == std::string::npos ? std::string() : line.substr(begin);
}

// The whole line must match, so "template object" is never mistaken for "object".
bool is_block_head(const std::string& kind)
{
    static const char* const kinds[] = {"constant vector", "constant real", "template object", "template connection",
                                        "object",          "connection",    "camera",          "template triangle",
                                        "variable vector", "vertex",        "triangle"};
    for (const char* known : kinds) {
        if (kind == known) {
            return true;
        }
    }
    return false;
}

std::pair<std::string, std::string> two_names(std::string_view line, std::string_view marker)
{
    const std::vector<std::string> names = names_after(line, marker);
    if (names.size() != 2) {
        throw std::runtime_error("expected two names in: " + std::string(line));
    }
    return {names[0], names[1]};
}

// Without a complete pair of quotes the result is empty. If there is no quote at all, open + 1
// wraps to 0 and the second search fails too.
std::string first_quoted(std::string_view line)
{
    const std::size_t open = line.find('"');
    const std::size_t close = line.find('"', open + 1);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return {};
    }
    return std::string(line.substr(open + 1, close - open - 1));
}

// Runs once per block, when its closing brace is reached, so the name and fields are complete.
// Fields keep their leading tabs, and the prefixes tested here include them: the same word at
// another depth is not matched.
void interpret(ScannedDocument& document, const Block& block)
{
    if (block.kind == "connection") {
        Spring spring;
        spring.name = block.name;
        for (const std::string& field : block.fields) {
            if (field.starts_with("\tconnect")) {
                std::tie(spring.from, spring.to) = two_names(field, "");
            } else if (field.starts_with("\tlength")) {
                spring.length_ends = two_names(field, "object{");
            }
        }
        document.springs.push_back(spring);
    } else if (block.kind == "triangle") {
        Triangle triangle;
        std::size_t vertex = 0;
        for (const std::string& field : block.fields) {
            if (field.starts_with("\t\t\tvertex")) {
                // A fourth vertex throws before it could be written past the array; with fewer
                // than three, the remaining names stay empty.
                if (vertex == 3) {
                    throw std::runtime_error("triangle with more than three vertices");
                }
                triangle.vertices[vertex++] = first_quoted(field);
            } else if (field.starts_with("\t\tdepend")) {
                triangle.depends.push_back(two_names(field, "object{"));
            }
        }
        document.triangles.push_back(triangle);
    } else if (block.kind == "variable vector") {
        std::string followed;
        for (const std::string& field : block.fields) {
            if (field.starts_with("\t\t\t((object{")) {
                followed = names_after(field, "object{").front();
            }
        }
        document.variable_vectors.emplace_back(block.name, followed);
    } else if (block.kind == "vertex") {
        std::string mount;
        for (const std::string& field : block.fields) {
            if (field.starts_with("\t\tmount")) {
                mount = names_after(field, "variable vector{").front();
            }
        }
        document.vertices.emplace_back(block.name, mount);
    }
}

}  // namespace

// Empty lines in the middle are kept, but a final line feed adds none: "a\n\nb\n" gives "a", ""
// and "b". The scan depends on this to report correct line numbers.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// With marker object{ the text object{"a"}, object{"b"} gives a and b. An empty marker gives every
// quoted string. A name whose closing quote is missing ends the search and is dropped.
std::vector<std::string> names_after(std::string_view text, std::string_view marker, std::string_view not_after)
{
    std::vector<std::string> names;
    const std::string opening = std::string(marker) + '"';
    for (std::size_t at = text.find(opening); at != std::string_view::npos; at = text.find(opening, at)) {
        const std::size_t begin = at + opening.size();
        if (!not_after.empty() && text.substr(0, at).ends_with(not_after)) {
            at = begin;
            continue;
        }
        const std::size_t end = text.find('"', begin);
        if (end == std::string_view::npos) {
            break;
        }
        names.emplace_back(text.substr(begin, end - begin));
        // Resuming past the closing quote matters for an empty marker, where that quote would
        // otherwise open a false name.
        at = end + 1;
    }
    return names;
}

ScannedDocument scan_document(const std::string& text)
{
    ScannedDocument document;
    const std::vector<std::string> lines = split_lines(text);
    // Points into document.blocks, where a push_back may move the elements, so it is set again
    // right after each one.
    Block* open = nullptr;
    std::size_t open_depth = 0;  // tabs before the open block's braces
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        const std::string bare = strip_tabs(line);
        const std::size_t depth = line.size() - bare.size();
        // Inside an open block a head counts only one tab deep in the camera; elsewhere such a
        // line is an ordinary field.
        if (open == nullptr || (open->kind == "camera" && depth == 1)) {
            if (is_block_head(bare) && index + 1 < lines.size() && strip_tabs(lines[index + 1]) == "{") {
                document.blocks.push_back({bare, static_cast<int>(index + 1), {}, {}});
                open = &document.blocks.back();
                open_depth = depth;
                ++index;  // the opening brace
                continue;
            }
        }
        if (open == nullptr) {
            continue;
        }
        // Braces at another depth belong to nested parts of the block and are kept as fields.
        if (bare == "}" && depth == open_depth) {
            interpret(document, *open);
            // A block closed inside the camera returns to the camera.
            open = nullptr;
            if (depth == 1) {
                // The camera is searched for again because adding the inner block may have moved
                // it. Going backwards finds the latest one.
                for (auto it = document.blocks.rbegin(); it != document.blocks.rend(); ++it) {
                    if (it->kind == "camera") {
                        open = &*it;
                        open_depth = 0;
                        break;
                    }
                }
            }
            continue;
        }
        open->fields.push_back(line);
        // Only a name directly inside the block counts, so one nested deeper can't replace it.
        if ((depth == open_depth + 1) && bare.starts_with("name")) {
            open->name = first_quoted(bare);
        }
    }
    return document;
}

// The pointers refer to elements of blocks, so they last only while this document lives and its
// blocks are not changed.
std::vector<const Block*> ScannedDocument::of_kind(std::string_view kind) const
{
    std::vector<const Block*> found;
    for (const Block& block : blocks) {
        if (block.kind == kind) {
            found.push_back(&block);
        }
    }
    return found;
}

// Gives the first match in document order, or null if there is none.
const Block* ScannedDocument::object_named(std::string_view name) const
{
    for (const Block& block : blocks) {
        if (block.kind == "object" && block.name == name) {
            return &block;
        }
    }
    return nullptr;
}

}  // namespace testing_support
