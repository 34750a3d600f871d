#include "merge/document_layout.hpp"

#include "language/block_walker.hpp"
#include "merge/setting_value.hpp"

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

// Lays a document out as the shared block walker takes it apart: each
// entry's bytes run from where the one before it ended to its own end.
class Layout final : public language::BlockWalker::Visitor {
public:
    Layout(language::TokenStream& tokens, const DefinitionSink& define) : tokens_(tokens), define_(define) {}

    DocumentLayout run()
    {
        // The document's own problems are the checker's to report.
        language::Diagnostics unheard("", nullptr);
        language::BlockWalker walker(tokens_, unheard, *this, true);
        walker_ = &walker;
        walker.walk();
        layout_.size = tokens_.offset(tokens_.peek());
        return std::move(layout_);
    }

private:
    bool setting(const language::Setting* setting, std::string_view, Line line) override
    {
        setting_ = {};
        known_setting_ = setting != nullptr;
        if (!known_setting_) {
            return false;
        }
        setting_.setting = *setting;
        setting_.line = line;
        // Spelt to the '}' that closes it, which the walker takes.
        std::vector<ValueToken> arithmetic;
        walker_->pass_value([&](const Token& t) {
            spell(t, setting_.value);
            arithmetic.push_back({t.kind, t.is(Tok::number) ? t.number : 0.0});
        });
        setting_.number = arithmetic_value(arithmetic);
        return true;
    }

    void end_setting(std::uint64_t end) override
    {
        if (known_setting_) {
            setting_.bytes = {previous_, end};
            layout_.settings.push_back(std::move(setting_));
        } else {
            append_joined(layout_.entries, {previous_, end});
        }
        previous_ = end;
    }

    void begin_block(const BlockSchema& schema, Line, std::uint64_t open) override
    {
        named_ = false;
        if (schema.nests) {
            camera_ = {};
            camera_.head = {previous_, open};
            camera_previous_ = open;
        }
    }

    bool field(const BlockSchema& schema, const language::FieldSchema*, std::string_view key, Line, bool first) override
    {
        const Token& value = tokens_.peek();
        const bool is_name = key == language::text_of(Word::name) && value.is(Tok::string);
        // The first name field of a named block is a definition.
        if (is_name && first && schema.named && !named_) {
            define_(schema.kind, value.view(), value.line);
            named_ = true;
        }
        view_field_ = schema.nests;
        if (view_field_) {
            view_ = {};
            view_.is_name = is_name;
            if (is_name) {
                const std::uint64_t begin = tokens_.offset(value);
                view_.quoted = {begin, begin + value.length};
            }
        }
        // Taken as text, whatever it holds.
        walker_->pass_value();
        return true;
    }

    void end_field(std::uint64_t end) override
    {
        if (view_field_) {
            view_.bytes = {camera_previous_, end};
            camera_.view.push_back(view_);
            camera_previous_ = end;
            view_field_ = false;
        }
    }

    void end_block(const BlockSchema& schema, bool, std::uint64_t end) override
    {
        if (schema.place == Place::camera) {
            append_joined(layout_.camera_entries, {camera_previous_, end});
            camera_previous_ = end;
        } else if (schema.nests) {
            camera_.close = {camera_previous_, end};
            layout_.cameras.push_back(std::move(camera_));
            previous_ = end;
        } else {
            append_joined(layout_.entries, {previous_, end});
            previous_ = end;
        }
    }

    language::TokenStream& tokens_;
    const DefinitionSink& define_;
    language::BlockWalker* walker_ = nullptr;
    DocumentLayout layout_;
    std::uint64_t previous_ = 0;         // where the top-level entry before ends
    std::uint64_t camera_previous_ = 0;  // where the camera's entry before ends
    SettingText setting_;
    bool known_setting_ = false;
    CameraText camera_;
    ViewField view_;
    bool view_field_ = false;  // the field being read is a camera's own
    bool named_ = false;       // the open top-level block has defined its name
};

}  // namespace

DocumentLayout lay_out(language::TokenStream& tokens, const DefinitionSink& define)
{
    return Layout(tokens, define).run();
}

}  // namespace merge
