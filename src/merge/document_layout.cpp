#include "merge/document_layout.hpp"

#include "language/block_head.hpp"

#include <algorithm>
#include <charconv>

namespace merge {

namespace {

using language::BlockSchema;
using language::Place;
using language::Tok;
using language::Token;
using language::Word;

void append_joined(std::vector<ByteRange>& ranges, ByteRange range)
{
    if (!ranges.empty() && ranges.back().end == range.begin) {
        ranges.back().end = range.end;
    } else {
        ranges.push_back(range);
    }
}

// The text of a token for comparing values: a number by its shortest
// spelling, a quoted name in quotes, anything else as written.
void spell(const Token& t, std::string& out)
{
    if (!out.empty()) {
        out += ' ';
    }
    if (t.is(Tok::number)) {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, t.number);
        out.append(digits, result.ptr);
    } else if (t.is(Tok::string)) {
        out += '"';
        out += t.view();
        out += '"';
    } else if (t.is(Tok::word)) {
        out += t.view();
    } else {
        out += *t.text;
    }
}

class Scanner {
public:
    Scanner(language::TokenStream& tokens, const DefinitionSink& define) : tokens_(tokens), define_(define) {}

    DocumentLayout run()
    {
        std::uint64_t previous = 0;
        for (;;) {
            const Token& t = tokens_.peek();
            if (t.is(Tok::end)) {
                break;
            }
            if (const BlockSchema* schema = head(Place::top)) {
                const std::uint64_t open = take_head();
                if (schema->nests) {
                    CameraText camera;
                    camera.head = {previous, open};
                    previous = camera_body(camera, open);
                    layout_.cameras.push_back(std::move(camera));
                } else {
                    const std::uint64_t end = block_body(*schema);
                    append_joined(layout_.entries, {previous, end});
                    previous = end;
                }
                continue;
            }
            if (t.is(Tok::word) && tokens_.peek<1>().is(Tok::lbrace)) {
                const auto* found = std::find(language::setting_word.begin(), language::setting_word.end(), t.word);
                const Line line = t.line;
                tokens_.advance();
                tokens_.advance();
                if (found == language::setting_word.end()) {
                    const std::uint64_t end = group_rest(nullptr);
                    append_joined(layout_.entries, {previous, end});
                    previous = end;
                    continue;
                }
                SettingText setting;
                setting.setting = static_cast<language::Setting>(found - language::setting_word.begin());
                setting.line = line;
                const std::uint64_t end = group_rest(&setting.value);
                setting.bytes = {previous, end};
                layout_.settings.push_back(std::move(setting));
                previous = end;
                continue;
            }
            skip_token();
        }
        layout_.size = tokens_.offset(tokens_.peek());
        return std::move(layout_);
    }

private:
    // The schema of the block whose head and '{' start here, or null.
    const BlockSchema* head(Place place) { return language::block_head(tokens_, place); }

    // Passes the head; the offset just after its '{'.
    std::uint64_t take_head()
    {
        while (tokens_.peek().is(Tok::word)) {
            tokens_.advance();
        }
        const std::uint64_t open = tokens_.offset(tokens_.peek()) + 1;
        tokens_.advance();
        return open;
    }

    // Passes a token, or a whole group at a '{'.
    void skip_token()
    {
        const bool opens = tokens_.peek().is(Tok::lbrace);
        tokens_.advance();
        if (opens) {
            group_rest(nullptr);
        }
    }

    // After a '{': passes what follows to its matching '}', spelling the
    // tokens into `spelt` when given; the offset after that '}'.
    std::uint64_t group_rest(std::string* spelt)
    {
        std::uint64_t depth = 1;
        for (;;) {
            const Token& t = tokens_.peek();
            if (t.is(Tok::end)) {
                return tokens_.offset(t);
            }
            if (t.is(Tok::rbrace) && --depth == 0) {
                const std::uint64_t end = tokens_.offset(t) + 1;
                tokens_.advance();
                return end;
            }
            if (t.is(Tok::lbrace)) {
                ++depth;
            }
            if (spelt != nullptr) {
                spell(t, *spelt);
            }
            tokens_.advance();
        }
    }

    // After a block's '{': its fields, to its '}'. The first name field of
    // a named block is a definition. The offset after the '}'.
    std::uint64_t block_body(const BlockSchema& schema)
    {
        bool named = false;
        for (;;) {
            const Token& t = tokens_.peek();
            if (t.is(Tok::end)) {
                return tokens_.offset(t);
            }
            if (t.is(Tok::rbrace)) {
                const std::uint64_t end = tokens_.offset(t) + 1;
                tokens_.advance();
                return end;
            }
            if (t.is(Word::name) && schema.named && !named && tokens_.peek<1>().is(Tok::lbrace) &&
                tokens_.peek<2>().is(Tok::string)) {
                const Token& name = tokens_.peek<2>();
                define_(schema.kind, name.view(), name.line);
                named = true;
            }
            skip_token();
        }
    }

    // After a camera's '{': its nested blocks and its own fields, to its
    // '}'. The offset after the '}'.
    std::uint64_t camera_body(CameraText& camera, std::uint64_t previous)
    {
        for (;;) {
            const Token& t = tokens_.peek();
            if (t.is(Tok::end)) {
                const std::uint64_t end = tokens_.offset(t);
                camera.close = {previous, end};
                return end;
            }
            if (t.is(Tok::rbrace)) {
                const std::uint64_t end = tokens_.offset(t) + 1;
                tokens_.advance();
                camera.close = {previous, end};
                return end;
            }
            if (const BlockSchema* schema = head(Place::camera)) {
                take_head();
                const std::uint64_t end = block_body(*schema);
                append_joined(layout_.camera_entries, {previous, end});
                previous = end;
                continue;
            }
            if (t.is(Tok::word) && tokens_.peek<1>().is(Tok::lbrace)) {
                ViewField field;
                field.is_name = t.is(Word::name) && tokens_.peek<2>().is(Tok::string);
                if (field.is_name) {
                    const Token& quoted = tokens_.peek<2>();
                    const std::uint64_t begin = tokens_.offset(quoted);
                    field.quoted = {begin, begin + quoted.length};
                }
                tokens_.advance();
                tokens_.advance();
                const std::uint64_t end = group_rest(nullptr);
                field.bytes = {previous, end};
                camera.view.push_back(field);
                previous = end;
                continue;
            }
            skip_token();
        }
    }

    language::TokenStream& tokens_;
    const DefinitionSink& define_;
    DocumentLayout layout_;
};

}  // namespace

DocumentLayout lay_out(language::TokenStream& tokens, const DefinitionSink& define)
{
    return Scanner(tokens, define).run();
}

}  // namespace merge
