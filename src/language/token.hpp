#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "language/names.hpp"
#include "language/vocabulary.hpp"

namespace language {

enum class Tok : std::uint8_t {
    end,
    word,
    string,
    number,
    lbrace,
    rbrace,
    lparen,
    rparen,
    comma,
    bar,
    plus,
    minus,
    star,
    slash,
    dot,
    stencil,  // a whole block that fits a stencil: see TokenBatch::blocks
};

// One token: its kind, the reserved word it is, its line, and where its
// text stands in the input buffer: a word's first byte, a quoted name's
// first byte after the quote, a punctuation mark's own byte. Numbers are
// converted where they stand and keep no place.
struct Token {
    Tok kind = Tok::end;
    Word word = Word::other;
    std::uint32_t length = 0;  // of the text: a word, or a quoted name's contents
    Line line = 0;
    union {
        const char* text;
        double number;
    };
    Token() : text(nullptr) {}

    bool is(Tok k) const { return kind == k; }
    bool is(Word w) const { return kind == Tok::word && word == w; }
    std::string_view view() const { return {text, length}; }
};

// Short description of a token for messages: 'object', "ball 0_0", '{', end of document.
std::string describe(const Token& token);

}  // namespace language
