#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "language/diagnostics.hpp"
#include "language/token_stream.hpp"
#include "language/vocabulary.hpp"

namespace language {

// Walks a document's settings and blocks in one pass over its tokens, as
// the block table describes them: the heads, the fields with their braces,
// the blocks nested in the camera, and the recovery from a lost brace,
// which costs the block it belongs to and not the rest of the document.
// The walker reports what is wrong with the structure (an unknown setting
// or field, a field given twice, a block not closed); what the values mean
// is its visitor's, which is told of each setting, block and field and
// reads the values it wants.
class BlockWalker {
public:
    class Visitor {
    public:
        virtual ~Visitor() = default;
        // At a setting's value, just after its '{': reads it and gives true,
        // or gives false to have it skipped. An unknown setting has been
        // reported already and is only told of.
        virtual bool setting(const Setting* setting, std::string_view key, Line line) = 0;
        // After the '}' that closes the setting, or where it should stand.
        virtual void end_setting(std::uint64_t end) { (void)end; }
        // After a block's head and its '{', which ends at `open`.
        virtual void begin_block(const BlockSchema& schema, Line line, std::uint64_t open) = 0;
        // At a field's value, just after its '{': reads it and gives true,
        // or gives false to have it skipped. `field` is null for a key the
        // block does not know, and `first` false for one given before in
        // the block; both have been reported.
        virtual bool field(const BlockSchema& schema, const FieldSchema* field, std::string_view key, Line line,
                           bool first) = 0;
        // After the '}' that closes a field, or where it should stand.
        virtual void end_field(std::uint64_t end) { (void)end; }
        // After the block's '}', or where the block was cut off when it is
        // not closed.
        virtual void end_block(const BlockSchema& schema, bool closed, std::uint64_t end) = 0;
        // A block the lexer took whole, where a block of its kind may
        // start: gives true when it has read it (the walker then passes
        // it), false to have it walked token by token like any other.
        virtual bool whole_block(const BlockSchema& schema, const TokenStream::WholeBlock& block)
        {
            (void)schema;
            (void)block;
            return false;
        }
    };

    // The byte offsets the visitor is told of cost a lookup each: with
    // `offsets` false they are all 0.
    BlockWalker(TokenStream& tokens, Diagnostics& diagnostics, Visitor& visitor, bool offsets = false)
        : tokens_(tokens), diag_(diagnostics), visitor_(visitor), offsets_(offsets)
    {
    }

    // Walks to the end of the input.
    void walk();

    // Skips to the '}' that closes the current value, leaving it; stops
    // early at a block head, so that a lost '}' costs one block.
    void skip_value();
    // Passes the current value to the '}' that closes it, leaving it, by
    // its braces alone: for a visitor that takes values as text. `each`
    // is shown every token passed.
    void pass_value()
    {
        pass_value([](const Token&) {});
    }
    template <typename Each>
    void pass_value(Each&& each)
    {
        std::uint64_t depth = 0;
        for (;;) {
            const Token& t = tokens_.peek();
            if (t.is(Tok::end) || (t.is(Tok::rbrace) && depth == 0)) {
                return;
            }
            depth += t.is(Tok::lbrace) ? 1 : 0;
            depth -= t.is(Tok::rbrace) ? 1 : 0;
            each(t);
            tokens_.advance();
        }
    }
    // Where the value of the setting or field the visitor is told of
    // begins: just after its '{' (0 without offsets).
    std::uint64_t value_begin() const { return value_begin_; }

private:
    // The keys given so far in an open block.
    struct Keys {
        std::uint64_t words = 0;  // one bit per reserved word
        std::unordered_set<std::string> others;
        void clear();
        // True the first time a key is given.
        bool first(Word key, std::string_view text);
    };

    void setting(Word key, std::string_view text, Line line);
    void block(const BlockSchema& schema, Line line, std::uint64_t open);
    // The fields and nested blocks of an open block, to just after its '}'
    // or to where it is cut off (`end`); false when it is not closed.
    bool body(const BlockSchema& schema, Line line, Keys& keys, std::uint64_t& end);
    void skip_group();
    // The whole block at the current token and the schema of its kind, if any.
    std::optional<TokenStream::WholeBlock> whole_block(const BlockSchema*& schema);
    std::uint64_t take_head();
    // Takes the '}' that ends a value, after what stands before it; the
    // offset after it, or where the document ends without one.
    std::uint64_t close_value();
    // Where a token's text starts, and where it ends for a one-byte token.
    std::uint64_t at(const Token& token) const { return offsets_ ? tokens_.offset(token) : 0; }
    std::uint64_t end_of(const Token& token) const { return offsets_ ? tokens_.offset(token) + 1 : 0; }

    TokenStream& tokens_;
    Diagnostics& diag_;
    Visitor& visitor_;
    bool offsets_;
    bool lost_ = false;  // after an error at top level, until the next block
    std::uint64_t value_begin_ = 0;
    Keys top_, nested_;
};

}  // namespace language
