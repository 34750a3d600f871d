#include "language/scene_head.hpp"

#include <algorithm>

#include "language/vocabulary.hpp"

namespace language {

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n';
}

bool word_byte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The words an entry at the top of a document starts with.
bool starts_an_entry(Word word)
{
    if (std::find(setting_word.begin(), setting_word.end(), word) != setting_word.end()) {
        return true;
    }
    return std::any_of(block_text.begin(), block_text.end(),
                       [&](std::string_view head) { return word_of(head.substr(0, head.find(' '))) == word; });
}

}  // namespace

bool begins_as_scene_document(std::string_view head, bool whole_file)
{
    // An editor may put a byte order mark before the text; the document
    // is no less one for it.
    constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";
    std::size_t at = head.substr(0, byte_order_mark.size()) == byte_order_mark ? byte_order_mark.size() : 0;
    while (at < head.size()) {
        if (blank(head[at])) {
            ++at;
        } else if (head[at] == '#') {
            const std::size_t end = head.find_first_of("\r\n", at);
            at = end == std::string_view::npos ? head.size() : end;
        } else {
            break;
        }
    }
    if (at == head.size()) {
        return !whole_file && !head.empty();
    }
    std::size_t end = at;
    while (end < head.size() && word_byte(head[end])) {
        ++end;
    }
    if (end < head.size() && !blank(head[end]) && head[end] != '{') {
        return false;
    }
    const Word word = word_of(head.substr(at, end - at));
    return word != Word::other && starts_an_entry(word);
}

}  // namespace language
