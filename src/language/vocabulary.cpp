/*
 * Resolves a word's text to its code through a table built at compile time, so a lookup compares
 * at most two strings.
 */
#include "language/vocabulary.hpp"

namespace language {

namespace {

// The reserved words by length and first letter: at most two share a place.
struct WordIndex {
    std::uint8_t slot[longest_word + 1][26][2] = {};
    constexpr WordIndex()
    {
        for (int w = 1; w < word_count; ++w) {
            const std::string_view text = word_text[static_cast<std::size_t>(w)];
            auto& place = slot[text.size()][text[0] - 'a'];
            // Zero, the code of Word::other, marks a free slot; a third word beside "template" and
            // "triangle" would silently overwrite the second.
            place[place[0] == 0 ? 0 : 1] = static_cast<std::uint8_t>(w);
        }
    }
};
constexpr WordIndex word_index{};

}  // namespace

Word word_of(std::string_view text)
{
    // Keeps both indexes below inside the table.
    if (text.empty() || text.size() > longest_word || text[0] < 'a' || text[0] > 'z') {
        return Word::other;
    }
    for (std::uint8_t w : word_index.slot[text.size()][text[0] - 'a']) {
        if (w != 0 && word_text[w] == text) {
            return static_cast<Word>(w);
        }
    }
    return Word::other;
}

}  // namespace language
