/*
 * Decides whether the coming tokens open a block by looking at most three tokens ahead and taking
 * none, so the caller still has the whole head to read. A table built at compile time from the
 * schemas turns away words that start no head before the schemas are searched.
 */
#include "language/block_head.hpp"

#include <array>

namespace language {

namespace {

// The words a block head can start with.
constexpr std::array<bool, word_count> head_words()
{
    std::array<bool, word_count> is{};
    for (const BlockSchema& s : block_schemas) {
        is[static_cast<std::size_t>(s.head[0])] = true;
    }
    return is;
}
constexpr std::array<bool, word_count> head_word = head_words();

}  // namespace

const BlockSchema* block_head(TokenStream& tokens, Place place)
{
    const Token& a = tokens.peek<0>();
    if (!a.is(Tok::word) || !head_word[static_cast<std::size_t>(a.word)]) {
        return nullptr;
    }
    const Token& b = tokens.peek<1>();
    for (const BlockSchema& s : block_schemas) {
        if (s.place != place || s.head[0] != a.word) {
            continue;
        }
        // A head of two words needs both and then the '{', so the brace is the third token.
        if (s.head[1] != Word::other) {
            if (b.is(s.head[1]) && tokens.peek<2>().is(Tok::lbrace)) {
                return &s;
            }
            continue;
        }
        if (!b.is(Tok::lbrace)) {
            continue;
        }
        // After a head of one word and its '{', the third token tells a block from a reference:
        // object{"a"} is passed over.
        const Token& c = tokens.peek<2>();
        const bool reference = c.is(Tok::string) || (place == Place::top && (c.is(Word::this_) || c.is(Word::object)));
        if (!reference) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace language
