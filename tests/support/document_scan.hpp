#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// A generated document taken apart by its block heads, relying on the
// generator's own layout. Names are the text between the quotes, so the
// prefix must hold no double quote.
struct Block {
    std::string kind;                 // the head line without tabs: "object", "vertex", ...
    int first_line = 0;               // 1-based line of the head
    std::vector<std::string> fields;  // the lines between the braces
    std::string name;                 // from the name field, empty if none
};

struct Spring {
    std::string name;
    std::string from;
    std::string to;
    std::pair<std::string, std::string> length_ends;
};

struct Triangle {
    std::array<std::string, 3> vertices;
    std::vector<std::pair<std::string, std::string>> depends;
};

struct ScannedDocument {
    std::vector<Block> blocks;  // top level and inside the camera, in order
    std::vector<Spring> springs;
    std::vector<Triangle> triangles;
    // (name of the variable vector, object its function follows)
    std::vector<std::pair<std::string, std::string>> variable_vectors;
    // (name of the vertex, variable vector it mounts on)
    std::vector<std::pair<std::string, std::string>> vertices;

    std::vector<const Block*> of_kind(std::string_view kind) const;
    const Block* object_named(std::string_view name) const;
};

ScannedDocument scan_document(const std::string& text);

// Every quoted name that follows marker in text, e.g. marker object{ finds
// the names of object{"..."} references; occurrences of the marker right
// after not_after are passed over (template object{ for object{).
std::vector<std::string> names_after(std::string_view text, std::string_view marker, std::string_view not_after = {});

// The text lines of a document, without their line feeds.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace testing_support
