#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "language/catalogue.hpp"
#include "language/diagnostics.hpp"
#include "language/stencils.hpp"
#include "language/token.hpp"

namespace language {

// A problem the lexer found, to be reported when the reader reaches the
// token it was found at. It keeps no text: its message is made when it is
// reported, so that a piece full of bad bytes costs a few words a run.
struct LexProblem {
    std::uint64_t token = 0;  // index of the token being scanned, within its batch
    Line line = 0;
    std::uint64_t count = 1;  // the bytes of a run of unexpected ones
    Diag id{};
    unsigned char byte = 0;  // the first unexpected byte
    std::string text;        // the number that is out of range, for its message
};

// The message of a problem the lexer found.
std::string lex_message(const LexProblem& problem);

// An allocator whose bytes start out unset: a piece's text is filled by
// reads, and zeroing it first would cost a pass over every byte.
template <typename T>
struct Unset : std::allocator<T> {
    Unset() = default;
    template <typename U>
    explicit Unset(const Unset<U>& /*other*/) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using PieceText = std::vector<char, Unset<char>>;

// Bytes of the document that a piece's text leaves out: the inside of a run
// of unexpected bytes too long to hold, which tells nothing but its length.
struct LeftOut {
    std::size_t at = 0;  // they stood before text[at]
    std::uint64_t bytes = 0;
};

// The tokens of one piece of the document, which starts at a line start and
// ends after a line end (or at the document's end); a line too long to hold
// is cut where the lexer needs none of it, after a blank between tokens
// or after the '#' of its comment (whose rest is in no piece). Tokens point into `text`, which the batch
// owns. A block the lexer took whole by a stencil is one Tok::stencil
// token, its record in `blocks`.
struct TokenBatch {
    PieceText text;
    std::uint64_t offset = 0;       // of text's first byte in the document
    std::vector<LeftOut> left_out;  // in the order of the text
    std::vector<Token> tokens;
    std::vector<LexProblem> problems;
    std::vector<StencilBlock> blocks;
    std::vector<StencilHole> holes;
    // The reader's place among the blocks: the next one neither taken nor
    // lexed again, and how many it has had lexed again.
    std::size_t next_block = 0;
    std::size_t expanded = 0;
    // The reader's place among the problems: the count already reported,
    // from this piece or while it was looked into from the one before.
    std::size_t reported = 0;
    // Set by the reading thread, which counts the line ends before the piece is lexed.
    Line first_line = 1;  // of the piece's first byte
    Line lines = 0;       // line ends within the piece

    // The document's bytes from the piece's first to text[at]: `at`, and
    // those left out before it.
    std::uint64_t bytes_to(std::size_t at) const
    {
        std::uint64_t bytes = at;
        for (const LeftOut& gap : left_out) {
            bytes += gap.at <= at ? gap.bytes : 0;
        }
        return bytes;
    }
};

// A byte that starts no token and separates none: neither a word's, a
// number's or a quoted name's first, nor punctuation, a blank, a line end
// or a comment's '#'.
bool unexpected_byte(unsigned char c);

// The line ends in a piece of text: line feeds, and carriage returns not
// followed by one.
Line count_line_ends(const PieceText& text);

// Limits that keep one token bounded; a name the generator writes for any
// prefix a command line can carry fits well inside.
inline constexpr std::size_t max_name_bytes = std::size_t{1} << 22;
inline constexpr std::size_t max_number_bytes = 400;

// Splits batch.text into tokens. Blanks, tabs, form feeds and line ends
// only separate tokens; a line end is a line feed, a carriage return and
// line feed, or a lone carriage return. A # outside a quoted name starts a
// comment that runs to the end of its line. Quoted names end at the next
// double quote and may hold any byte but a line end. Malformed pieces are
// recorded and skipped. With `stencils`, a block whose head is the first
// token of its line and which fits a stencil is taken whole.
void lex_batch(TokenBatch& batch, StencilCache* stencils = nullptr);

// Lexes [begin, end), whose first byte is on `first_line`, token by token,
// appending to `tokens` and `problems`.
void lex_range(const char* begin, const char* end, Line first_line, std::vector<Token>& tokens,
               std::vector<LexProblem>& problems);

// Where a token's text lies: from its first byte (a quoted name's quote) to
// just after its last.
struct TokenRange {
    const char* begin;
    const char* end;
};

// Lexes the block whose head starts at `begin`, to the '}' that closes it,
// with each token's range; false when it holds a problem or is not closed
// before `end`.
bool lex_block(const char* begin, const char* end, Line first_line, std::vector<Token>& tokens,
               std::vector<TokenRange>& ranges);

// A number as the lexer reads it where it starts (a digit, or a point
// before one): where it ends, its value, and what is wrong with it.
struct NumberScan {
    const char* end = nullptr;
    double value = 0.0;
    bool bad_exponent = false, runs_into_word = false, too_long = false, out_of_range = false;
    bool clean() const { return !bad_exponent && !runs_into_word && !too_long && !out_of_range; }
};
NumberScan scan_number_at(const char* p, const char* end);

}  // namespace language
