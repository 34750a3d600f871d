#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/token_stream.hpp"
#include "language/vocabulary.hpp"

namespace merge {

using language::Line;

// A stretch of a document's bytes, [begin, end).
struct ByteRange {
    std::uint64_t begin = 0, end = 0;
};

// A top-level setting: its text, its line, and its value as its tokens
// spelt out, numbers by value, so that 0.001 and 1e-3 compare equal; a
// value that is arithmetic of numbers also as the number it comes to, so
// that 0.0005 * 2 and 0.001 do.
struct SettingText {
    language::Setting setting{};
    ByteRange bytes;
    Line line = 0;
    std::string value;
    std::optional<double> number;
};

// A field of a camera's own (window, mount, name, ...). For the name
// field, `quoted` is the text between its quotes.
struct ViewField {
    ByteRange bytes;
    ByteRange quoted;
    bool is_name = false;
};

struct CameraText {
    ByteRange head;  // the text before the block, its head and its '{'
    std::vector<ViewField> view;
    ByteRange close;  // after its last entry, to and with its '}'
};

// Where a document's entries stand. An entry's text starts where the one
// before it ended, so the comments and blank lines above an entry go with
// it; text that is no entry goes with the entry after it.
struct DocumentLayout {
    std::vector<ByteRange> entries;  // top level, settings and cameras aside, neighbours joined
    std::vector<SettingText> settings;
    std::vector<CameraText> cameras;
    std::vector<ByteRange> camera_entries;  // the blocks nested in the cameras, neighbours joined
    std::uint64_t size = 0;                 // of the whole document
};

// Told of every name a block defines, with the line of its name field.
using DefinitionSink = std::function<void(language::Kind kind, std::string_view name, Line line)>;

// Reads a document's tokens to its end and tells where its entries stand.
// A block that is not closed runs to the end of the document; judging that
// is the checker's work.
DocumentLayout lay_out(language::TokenStream& tokens, const DefinitionSink& define);

}  // namespace merge
