#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/names.hpp"
#include "language/vocabulary.hpp"

namespace merge {

// Where a name is defined: which document, and its line.
struct DefinitionPlace {
    std::uint32_t document = 0;
    language::Line line = 0;
};

// Told of a name the current document defines that an earlier one defined
// first, at `earlier`.
using SharedSink =
    std::function<void(language::Kind kind, std::string_view name, language::Line line, DefinitionPlace earlier)>;

// The names the documents define, each kind apart, with the place of the
// first definition; documents are given in order, numbered from 0.
//
// A name of a body's generated form ("P 3_4", "P vx end1", "P 0_0->1_0")
// is kept under its body's prefix, as its tail after the prefix, and
// compared only with the bodies of earlier documents that have the same
// prefix: bodies with other prefixes cannot share such names, so the
// common scene costs no lookup per name. Any other name is looked up in a
// table as it comes.
class DefinedNames {
public:
    // Records a definition of the current document. A name this document
    // defined before is the checker's to report.
    void define(language::Kind kind, std::string_view name, DefinitionPlace place, const SharedSink& shared);
    // Ends the current document: tells of its generated names that an
    // earlier document defines too, each at the first of those documents.
    void finish_document(const SharedSink& shared);

private:
    // The generated names one document defines with one prefix.
    struct BodyNames {
        std::string prefix;
        std::uint32_t document = 0;
        std::string keys;                   // each: the kind's byte, then the tail
        std::vector<std::uint32_t> ends;    // of each key in `keys`
        std::vector<language::Line> lines;  // of each key's definition
        std::string_view key(std::size_t k) const;
    };
    using KeyLines = std::unordered_map<std::string_view, language::Line>;

    BodyNames& body(std::string_view prefix, std::uint32_t document);
    const KeyLines& keys_of(std::size_t body_index);
    std::string_view keep(std::string_view name);

    // The names of no generated form.
    std::array<std::unordered_map<std::string_view, DefinitionPlace>, language::kind_count> general_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_left_ = 0;
    char* block_next_ = nullptr;

    std::deque<BodyNames> bodies_;  // in document order; the keys stay where they are
    std::unordered_map<std::string, std::vector<std::size_t>> bodies_by_prefix_;  // into bodies_
    std::size_t first_of_document_ = 0;                                           // of the current document's bodies
    std::size_t last_body_ = 0;                                                   // names come in runs of one body
    std::unordered_map<std::size_t, KeyLines> key_lines_;  // built for bodies an other document shares a prefix with
};

}  // namespace merge
