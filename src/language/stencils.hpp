#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "language/names.hpp"
#include "language/token.hpp"

// Stencils: the literal text of a kind of block as one document writes it,
// with holes for its numbers and the node parts of its names. A generator
// writes thousands of blocks that differ only there; the lexer learns a
// stencil from the first block of its kind and then takes each later block
// that fits it whole, comparing its literal bytes and scanning its holes
// by the lexer's own rules, so that the block's tokens are exactly the
// stencil's with the holes' values in place. The reader that asked for the
// stencils gives them their meaning; a block it does not take is lexed
// again, token by token, where it stands.
namespace language {

// What a stencil is learned from: the tokens of a kind of block, written as
// the document would write them, with the word NUMBER for a number (with or
// without a minus sign before it) and, in quoted names, '$' for the body's
// prefix and '@' for the tail of a generated name: a node "3_4" or a pole
// ("end1", "end2", "center"; a vertex has no centre). '$' starts every
// quoted name but for the head's own words.
struct StencilPattern {
    std::string_view text;
};

// The patterns a reader asks the lexer for, lexed once.
class StencilPatterns {
public:
    explicit StencilPatterns(std::vector<StencilPattern> patterns);
    StencilPatterns(const StencilPatterns&) = delete;
    StencilPatterns& operator=(const StencilPatterns&) = delete;

    struct Compiled {
        std::size_t index = 0;  // in the list given
        Word head = Word::other;
        std::vector<char> text;  // the tokens point into it
        std::vector<Token> tokens;
    };
    const std::vector<Compiled>& compiled() const { return compiled_; }
    // True when some pattern starts with this word.
    bool heads(Word word) const { return heads_[static_cast<std::size_t>(word)]; }

private:
    std::vector<Compiled> compiled_;
    std::array<bool, word_count> heads_{};
};

// The value of a hole in a block that fits a stencil.
struct StencilHole {
    double number = 0.0;         // a number, its sign applied
    std::uint32_t i = 0, j = 0;  // a name's node indices
    Form form = Form::general;   // a name's form: node, centre, end1 or end2
};

// A field of a stencil's block, as the reader needs its lines: the key's
// line and the line of the first token of its value, from the block's head.
struct StencilField {
    Word key = Word::other;
    std::uint32_t key_line = 0, value_line = 0;
};

// A stencil learned from one block.
struct Stencil {
    enum class HoleKind : std::uint8_t { number, tail };
    struct Segment {
        std::uint32_t literal_end = 0;  // the literal before the hole is text[previous end, literal_end)
        HoleKind hole = HoleKind::number;
        bool vertex_tail = false;  // a vertex's tail: no centre
    };

    std::size_t pattern = 0;  // the index of the pattern it was learned by
    Word head = Word::other;
    std::string prefix;  // the body's, as its names spell it
    std::string text;    // the literal bytes, holes cut out; the block's last literal is the rest
    std::vector<Segment> segments;
    std::vector<StencilField> fields;  // in the order of the block
    // The reserved words of the block, with their lines from its head.
    std::vector<std::pair<Word, std::uint32_t>> words;
    Line lines = 0;            // line ends within the block
    std::uint32_t tokens = 0;  // the block's tokens, when lexed one by one

    // The lines of field `key`, the `nth` of that key in the block.
    const StencilField& field(Word key, int nth = 0) const;
    // The line of the `nth` word `word` of the block, from its head.
    std::uint32_t line_of(Word word, int nth = 0) const;
};

// A block of a batch that the lexer took whole: its stencil and its holes'
// values (batch.holes[first_hole, first_hole + stencil->segments.size())).
struct StencilBlock {
    const Stencil* stencil = nullptr;
    std::uint32_t first_hole = 0;
    std::uint32_t bytes = 0;  // of the block's text, from its head to its '}'
    std::uint64_t token = 0;  // the index of its Tok::stencil token in the batch
};

// The stencils one lexer has learned, with what it needs to learn more.
// Owned by one lexing thread; the stencils stay where they are until the
// cache goes, so the blocks of the batches lexed with it may point at them.
class StencilCache {
public:
    explicit StencilCache(const StencilPatterns& patterns) : patterns_(&patterns) {}

    const StencilPatterns& patterns() const { return *patterns_; }
    // The stencils for a head word, most recently learned or used first.
    const std::vector<const Stencil*>& for_head(Word head) const { return by_head_[static_cast<std::size_t>(head)]; }
    void used(Word head, std::size_t index);
    const Stencil* add(Stencil stencil);

    // Learning is tried again on a head after a number of misses that
    // doubles with each failure, so that blocks no pattern fits cost little.
    bool may_learn(Word head);
    void learned(Word head, bool success);

private:
    static constexpr std::size_t kept_per_head = 4;
    const StencilPatterns* patterns_;
    std::deque<Stencil> stencils_;
    std::vector<const Stencil*> by_head_[word_count];
    std::uint32_t skip_[word_count] = {};
    std::uint32_t backoff_[word_count] = {};
};

// Fits the block whose head starts at `p` to a stencil: gives the bytes it
// takes, from its head to its closing '}', and appends its holes' values,
// or gives 0 (and appends nothing) when it does not fit.
std::size_t fit_stencil(const Stencil& stencil, const char* p, const char* end, std::vector<StencilHole>& holes);

// Learns a stencil from the block whose head starts at `p`, on line `line`,
// when one of the patterns for its head fits its tokens; null otherwise.
const Stencil* learn_stencil(StencilCache& cache, Word head, const char* p, const char* end, Line line);

// Parses the tail of a generated name of `kind` (object, variable vector or
// vertex) as parse_name parses it after any prefix: a node or a pole.
bool parse_tail(Kind kind, std::string_view tail, StencilHole& hole);

}  // namespace language
