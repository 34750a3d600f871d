/*
 * Walks a document's tokens and reports its blocks, fields and settings to a visitor, and its
 * faults to the diagnostics. walk() handles the top level; block() brackets body() with
 * begin_block and end_block, and body() calls block() again for a nested one. Where the stream
 * offers a whole block, the visitor may take it in one step; otherwise the same block is read
 * token by token. After a fault the walker goes on from the next token it can place, and the lost
 * flags keep one run of stray tokens to one report.
 */
#include "language/block_walker.hpp"

#include <algorithm>
#include <array>

#include "language/block_head.hpp"

namespace language {

void BlockWalker::Keys::clear()
{
    words = 0;
    if (!others.empty()) {
        others.clear();
    }
}

// True the first time a key is met since clear(). Known words share one 64-bit mask, so their
// values must stay below 64; words outside the vocabulary all have the key Word::other and are
// told apart by their text.
bool BlockWalker::Keys::first(Word key, std::string_view text)
{
    if (key != Word::other) {
        const std::uint64_t bit = std::uint64_t{1} << static_cast<unsigned>(key);
        const bool was = (words & bit) != 0;
        words |= bit;
        return !was;
    }
    return others.emplace(text).second;
}

// Gives the stream's whole block with a schema found by its head word alone. Nothing is consumed:
// the caller takes the block or reads on by tokens. The schema is set to be used only when a block
// is returned.
std::optional<TokenStream::WholeBlock> BlockWalker::whole_block(const BlockSchema*& schema)
{
    std::optional<TokenStream::WholeBlock> whole = tokens_.whole_block();
    if (!whole) {
        return whole;
    }
    // The first schema each head word starts.
    static const std::array<const BlockSchema*, word_count> by_head = [] {
        std::array<const BlockSchema*, word_count> first{};
        for (const BlockSchema& s : block_schemas) {
            const auto w = static_cast<std::size_t>(s.head[0]);
            // Where several schemas start with the same word, the earliest in block_schemas is
            // kept.
            first[w] = first[w] != nullptr ? first[w] : &s;
        }
        return first;
    }();
    schema = by_head[static_cast<std::size_t>(whole->stencil->head)];
    if (schema == nullptr) {
        return std::nullopt;
    }
    return whole;
}

// Takes the head's words, one or two, and its '{', and gives the offset just past that brace. Call
// it only after block_head has found a head here, as the token after the words is taken unchecked.
std::uint64_t BlockWalker::take_head()
{
    while (tokens_.peek().is(Tok::word)) {
        tokens_.advance();
    }
    const std::uint64_t open = end_of(tokens_.peek());
    tokens_.advance();  // the '{' that block_head saw
    return open;
}

void BlockWalker::skip_group()
{
    // At a '{': skips to just past its matching '}'.
    tokens_.advance();
    pass_value();
    // At the end of the input there may be no '}' to take.
    if (tokens_.peek().is(Tok::rbrace)) {
        tokens_.advance();
    }
}

// Stops in front of the '}' that closes the value, the end of the input or a block head, and
// leaves that token to the caller. From "1 { 2 } }" the depth goes to 1 and back to 0, and the
// last '}' stops it.
void BlockWalker::skip_value()
{
    std::uint64_t depth = 0;
    for (;;) {
        const BlockSchema* whole = nullptr;
        if (depth == 0 && whole_block(whole)) {
            return;  // a block head, as below
        }
        const Token& t = tokens_.peek();
        if (t.is(Tok::end)) {
            return;
        }
        if (t.is(Tok::lbrace)) {
            ++depth;
        } else if (t.is(Tok::rbrace)) {
            if (depth == 0) {
                return;
            }
            // Block heads are looked for at depth 0 only, so one within inner braces is skipped
            // along with them.
            --depth;
        } else if (depth == 0 && t.is(Tok::word) &&
                   (block_head(tokens_, Place::top) != nullptr || block_head(tokens_, Place::camera) != nullptr)) {
            return;
        }
        tokens_.advance();
    }
}

// Gives the offset just past the closing '}', or, where the value was never closed, that of the
// token which stopped the skip. That token is not taken, so a block head there is still read as a
// block.
std::uint64_t BlockWalker::close_value()
{
    // What runs on past the value is the same value's, to its '}'.
    skip_value();
    const Token& close = tokens_.peek();
    if (!close.is(Tok::rbrace)) {
        return at(close);
    }
    const std::uint64_t end = end_of(close);
    tokens_.advance();
    return end;
}

void BlockWalker::walk()
{
    for (;;) {
        const BlockSchema* whole = nullptr;
        if (const auto block = whole_block(whole);
            block && whole->place == Place::top && visitor_.whole_block(*whole, *block)) {
            tokens_.take_whole_block();
            // Anything recognised ends a run of stray tokens, so the next stray one is reported
            // again.
            lost_ = false;
            continue;
        }
        const Token& t = tokens_.peek();
        if (t.is(Tok::end)) {
            return;
        }
        const Line line = t.line;
        if (t.is(Tok::word)) {
            if (const BlockSchema* s = block_head(tokens_, Place::top)) {
                const std::uint64_t open = take_head();
                lost_ = false;
                block(*s, line, open);
                continue;
            }
            // Any word before a '{' that starts no block is read as a setting, even one outside
            // the vocabulary; setting() reports that one.
            if (tokens_.peek<1>().is(Tok::lbrace)) {
                const Word key = t.word;
                // Copied before the two advances, so that the name does not depend on the token t
                // refers to.
                const std::string text(t.view());
                value_begin_ = end_of(tokens_.peek<1>());
                tokens_.advance();
                tokens_.advance();
                lost_ = false;
                setting(key, text, line);
                continue;
            }
        }
        if (t.is(Tok::rbrace)) {
            diag_.report<Diag::unmatched_close>(line);
            tokens_.advance();
            continue;
        }
        if (!lost_) {
            diag_.report<Diag::expected_block>(line, describe(t));
        }
        lost_ = true;
        // A stray group is skipped as one, or its contents would be read as settings and blocks of
        // the top level.
        if (t.is(Tok::lbrace)) {
            skip_group();
        } else {
            tokens_.advance();
        }
    }
}

void BlockWalker::setting(Word key, std::string_view text, Line line)
{
    const auto* found = std::find(setting_word.begin(), setting_word.end(), key);
    const Setting* known = nullptr;
    Setting setting{};
    if (found == setting_word.end()) {
        diag_.report<Diag::unknown_setting>(line, text);
    } else {
        // The position in setting_word is the Setting's value, so the two must keep the same
        // order.
        setting = static_cast<Setting>(found - setting_word.begin());
        known = &setting;
    }
    // The visitor gives false when it leaves the value unread. An unknown setting reaches it too,
    // with a null pointer.
    if (!visitor_.setting(known, text, line)) {
        skip_value();
    }
    if (const Token& close = tokens_.peek(); !close.is(Tok::rbrace)) {
        diag_.report<Diag::setting_not_closed>(close.line, text, describe(close));
    }
    visitor_.end_setting(close_value());
}

void BlockWalker::block(const BlockSchema& schema, Line line, std::uint64_t open)
{
    // A nested block records its fields apart, so clearing its keys does not make the outer block
    // forget which fields it has had.
    Keys& keys = schema.place == Place::top ? top_ : nested_;
    keys.clear();
    visitor_.begin_block(schema, line, open);
    std::uint64_t end = 0;
    const bool closed = body(schema, line, keys, end);
    visitor_.end_block(schema, closed, end);
}

// Reads fields and nested blocks up to the '}' and gives true, or false where a block head or the
// end of the input comes first. That head is left in place for the caller, which reads it as the
// next block.
bool BlockWalker::body(const BlockSchema& schema, Line block_line, Keys& keys, std::uint64_t& end)
{
    const std::string kind(schema.text());
    bool lost = false;
    for (;;) {
        const BlockSchema* whole = nullptr;
        if (const auto block = whole_block(whole)) {
            // As a head of its kind is met below: another block where this
            // one should have closed, or a block nested in the camera.
            const bool nested = whole->place == Place::camera && (schema.place == Place::camera || schema.nests);
            // This shortcut has no token to take an offset from, so end is 0. When offsets are
            // wanted, the token path below meets the same head and gives its offset.
            if ((whole->place == Place::top || (nested && !schema.nests)) && !offsets_) {
                diag_.report<Diag::block_not_closed_before_block>(block_line, kind, block->line);
                end = 0;
                return false;
            }
            // If the visitor declines, nothing has been taken and the block is read by its tokens
            // below.
            if (nested && schema.nests && visitor_.whole_block(*whole, *block)) {
                tokens_.take_whole_block();
                lost = false;
                continue;
            }
        }
        const Token& t = tokens_.peek();
        if (t.is(Tok::rbrace)) {
            end = end_of(t);
            tokens_.advance();
            return true;
        }
        if (t.is(Tok::end)) {
            diag_.report<Diag::block_not_closed_at_end>(block_line, kind);
            end = at(t);
            return false;
        }
        if (t.is(Tok::word)) {
            const Line line = t.line;
            const BlockSchema* top = block_head(tokens_, Place::top);
            // Camera blocks are looked for only where they can matter: inside a block that nests
            // them, or inside one of them, where another head means that this one was not closed.
            const BlockSchema* inner = top == nullptr && (schema.place == Place::camera || schema.nests)
                                           ? block_head(tokens_, Place::camera)
                                           : nullptr;
            if (top != nullptr || (inner != nullptr && !schema.nests)) {
                diag_.report<Diag::block_not_closed_before_block>(block_line, kind, line);
                end = at(t);
                return false;
            }
            if (inner != nullptr) {
                const std::uint64_t open = take_head();
                block(*inner, line, open);
                lost = false;
                continue;
            }
            const Word key = t.word;
            const std::string key_text(t.view());
            tokens_.advance();
            if (!tokens_.peek().is(Tok::lbrace)) {
                if (!lost) {
                    diag_.report<Diag::expected_field_value>(line, key_text, describe(tokens_.peek()));
                }
                // The token after the key is not taken, as it may be the '}' or the next key. In
                // "a 5 }", the missing value is reported at "a", the 5 is dropped without a second
                // report, and the '}' closes the block.
                lost = true;
                continue;
            }
            value_begin_ = end_of(tokens_.peek());
            tokens_.advance();
            lost = false;
            const FieldSchema* f = schema.field(key);
            // A field of shape depend may come any number of times, so it is never entered in the
            // keys.
            const bool repeats = f != nullptr && f->shape == Shape::depend;
            const bool first = repeats || keys.first(key, key_text);
            // An unknown field given twice is reported as unknown the first time and as repeated
            // the second.
            if (!first) {
                diag_.report<Diag::field_twice>(line, key_text);
            } else if (f == nullptr) {
                diag_.report<Diag::unknown_field>(line, key_text, kind);
            }
            // A repeated field still goes to the visitor, with first false, so that it can decide
            // what to do with the value.
            if (!visitor_.field(schema, f, key_text, line, first)) {
                skip_value();
            }
            // Checked before close_value() skips the rest, so the report names the first token
            // that does not belong.
            if (const Token& close = tokens_.peek(); !close.is(Tok::rbrace)) {
                diag_.report<Diag::field_not_closed>(close.line, key_text, describe(close));
            }
            visitor_.end_field(close_value());
            continue;
        }
        if (!lost) {
            diag_.report<Diag::expected_field>(t.line, kind, describe(t));
        }
        lost = true;
        if (t.is(Tok::lbrace)) {
            skip_group();
        } else {
            tokens_.advance();
        }
    }
}

}  // namespace language
