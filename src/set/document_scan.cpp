/*
 * Walks a document once and records byte offsets of settable values, while passing edits to a
 * queue that another thread may be draining. The walker calls back into Scan, which builds one
 * entry or setting at a time, then lets the plan's callbacks decide edits from it. Edits fixed
 * beforehand, renames met inside values and those callback edits are merged so that they leave in
 * document order. The queue may be told that an offset is known only after the edits beginning
 * before it are pushed, and scan_document finishes it once the walk is over.
 */
#include "set/document_scan.hpp"

#include <algorithm>
#include <unordered_set>

#include "language/block_walker.hpp"
#include "language/diagnostics.hpp"
#include "language/token_stream.hpp"

namespace set {

using language::Block;
using language::BlockSchema;
using language::Tok;
using language::Token;
using language::Word;

const ValueSlot* Entry::field(Word key) const
{
    for (const auto& [word, slot] : fields) {
        if (word == key) {
            return &slot;
        }
    }
    return nullptr;
}

void Layout::add(Entry entry)
{
    if (entry.named) {
        // The index is taken before push_back, so it is the place the entry is about to get, and
        // the name is copied before the entry is moved. try_emplace leaves an existing key alone:
        // with "ball" at 0 and again at 3, find gives entry 0.
        first_.try_emplace({entry.block, entry.name}, entries.size());
    }
    entries.push_back(std::move(entry));
}

std::vector<std::string> Layout::bodies() const
{
    std::vector<std::string> names;
    for (const Entry* e : first_of(Block::template_object)) {
        names.push_back(e->name);
    }
    return names;
}

const Entry* Layout::find(Block block, std::string_view name) const
{
    const auto found = first_.find({block, std::string(name)});
    // The pointer leads into `entries`, so a later add() may invalidate it; the map holds indices
    // for that reason.
    return found == first_.end() ? nullptr : &entries[found->second];
}

std::vector<const Entry*> Layout::first_of(Block block) const
{
    std::vector<const Entry*> found;
    std::unordered_set<std::string_view> names;
    for (const Entry& e : entries) {
        // The kind is tested before the name is inserted, so a name used by another kind does not
        // hide this one.
        if (e.block == block && e.named && names.insert(e.name).second) {
            found.push_back(&e);
        }
    }
    return found;
}

Rename::Rename(std::string old_prefix, std::string new_prefix, const std::vector<std::string>& bodies)
    : from(std::move(old_prefix)), to(std::move(new_prefix))
{
    for (const std::string& body : bodies) {
        // The size test guards the index that follows it. With `from` "ball", the body "ball 2" is
        // kept, while "ball" itself and "balloon" are not.
        if (body.size() > from.size() && body.starts_with(from) && body[from.size()] == ' ') {
            others.push_back(body);
        }
    }
}

namespace {

bool is_or_begins(std::string_view name, std::string_view prefix)
{
    return name.starts_with(prefix) && (name.size() == prefix.size() || name[prefix.size()] == ' ');
}

}  // namespace

bool Rename::renames(std::string_view name) const
{
    if (!is_or_begins(name, from)) {
        return false;
    }
    // With "ball 2" among the others, "ball 3" is renamed but "ball 2 1" is not.
    return std::none_of(others.begin(), others.end(), [&](const std::string& o) { return is_or_begins(name, o); });
}

namespace {

// The blocks whose values may be set.
bool kept(Block block)
{
    return block == Block::constant_vector || block == Block::constant_real || block == Block::template_object ||
           block == Block::template_connection;
}

class Scan final : public language::BlockWalker::Visitor {
public:
    Scan(language::TokenStream& tokens, const ScanPlan& plan, EditQueue* edits)
        : tokens_(tokens), plan_(plan), edits_(edits)
    {
    }

    Layout run()
    {
        // The document's own problems are the checker's to report.
        language::Diagnostics unheard("", nullptr);
        language::BlockWalker walker(tokens_, unheard, *this, true);
        walker_ = &walker;
        walker.walk();
        layout_.size = tokens_.offset(tokens_.peek());
        // One past the size, because the comparison is strict: in a document of 120 bytes an
        // insertion at 120 must still go out.
        push_fixed_before(layout_.size + 1);
        return std::move(layout_);
    }

private:
    // Passes a value to its closing '}', renaming on the way; gives the
    // slot it stands in, or false when it is not closed.
    bool pass(ValueSlot& slot, Line line)
    {
        slot.begin = walker_->value_begin();
        slot.line = line;
        if (plan_.rename == nullptr) {
            walker_->pass_value();
        } else {
            walker_->pass_value([&](const Token& t) {
                if (t.is(Tok::string) && plan_.rename->renames(t.view())) {
                    const std::uint64_t at = tokens_.offset(t);
                    // Only the prefix is replaced and the rest of the name stays: for "ball 2" at
                    // offset 40 with `from` "ball", the edit covers [40, 44).
                    push_renamed({at, at + plan_.rename->from.size(), plan_.rename->to});
                }
            });
        }
        const Token& close = tokens_.peek();
        if (!close.is(Tok::rbrace)) {
            return false;
        }
        slot.end = tokens_.offset(close);
        return true;
    }

    bool setting(const language::Setting* setting, std::string_view, Line line) override
    {
        ValueSlot slot;
        const bool closed = pass(slot, line);
        // Set anew for each setting, so that end_setting never hands the callback an earlier one
        // after an unknown or unclosed setting.
        have_setting_ = setting != nullptr && closed;
        if (have_setting_) {
            layout_.settings.push_back({*setting, slot});
        }
        return true;
    }

    void end_setting(std::uint64_t end) override
    {
        if (have_setting_ && plan_.at_setting) {
            decided_.clear();
            plan_.at_setting(layout_.settings.back(), decided_);
            push_decided();
        }
        advance(end);
    }

    void begin_block(const BlockSchema& schema, Line line, std::uint64_t) override
    {
        // A nested block leaves the entry being built as it is.
        if (schema.place == language::Place::top) {
            keeping_ = kept(schema.block);
            if (keeping_) {
                entry_ = Entry{};
                entry_.block = schema.block;
                entry_.line = line;
            }
        }
    }

    bool field(const BlockSchema& schema, const language::FieldSchema* field, std::string_view, Line line,
               bool first) override
    {
        const bool own = keeping_ && schema.place == language::Place::top;
        const Token& value = tokens_.peek();
        // The name is read before pass() moves the tokens on. A name that is no string leaves the
        // entry unnamed, so lookups by name skip it.
        if (own && field != nullptr && field->key == Word::name && first && value.is(Tok::string)) {
            entry_.name = value.view();
            entry_.named = true;
            entry_.name_line = value.line;
        }
        ValueSlot slot;
        // pass() stands first in the condition because the value must be passed even when its slot
        // is not kept.
        if (pass(slot, line) && own && first && field != nullptr) {
            entry_.fields.emplace_back(field->key, slot);
        }
        return true;
    }

    void end_block(const BlockSchema& schema, bool closed, std::uint64_t end) override
    {
        if (keeping_ && schema.place == language::Place::top) {
            entry_.closed = closed;
            // `end` lies just past the '}', so a block ending at 58 has its brace at 57.
            entry_.close = closed ? end - 1 : end;
            layout_.add(std::move(entry_));
            keeping_ = false;
            if (plan_.at_entry) {
                decided_.clear();
                // The callback sees the entry where it is stored; the reference may not outlive
                // the call, since the next add() can move the entries.
                plan_.at_entry(layout_.entries.back(), decided_);
                push_decided();
            }
        }
        advance(end);
    }

    // The edits decided at an entry's end, in order; one that meets the
    // edit before it is left out (the names that ask for both are refused
    // once the whole document is known).
    void push_decided()
    {
        std::sort(decided_.begin(), decided_.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
        const Edit* last = nullptr;
        for (const Edit& e : decided_) {
            // After [10, 20), an edit at 15 is dropped and one at 20 is kept. Two insertions at 10
            // pass the overlap test, as 10 < 10 is false, so equal ranges are tested separately.
            if (last != nullptr && (e.begin < last->end || (e.begin == last->begin && e.end == last->end))) {
                continue;
            }
            last = &e;
            if (edits_ != nullptr) {
                edits_->push(e);
            }
        }
    }

    // A renamed name goes after the edits decided before it, unless one of
    // them replaces the text it stands in.
    void push_renamed(const Edit& edit)
    {
        // The added one lets a fixed edit at the same offset go first.
        push_fixed_before(edit.begin + 1);
        // Fixed edits are ordered and do not overlap, so the last one passed reaches furthest and
        // is the only one to test. For a name at 40, [30, 50) suppresses the rename, while [30,
        // 40) or an insertion at 40 does not.
        if (next_fixed_ > 0 && plan_.fixed[next_fixed_ - 1].end > edit.begin) {
            return;
        }
        if (edits_ != nullptr) {
            edits_->push(edit);
        }
    }

    // Pushes the edits decided before the scan that begin before `at`.
    void push_fixed_before(std::uint64_t at)
    {
        while (next_fixed_ < plan_.fixed.size() && plan_.fixed[next_fixed_].begin < at) {
            if (edits_ != nullptr) {
                edits_->push(plan_.fixed[next_fixed_]);
            }
            // Counted even without a queue, since push_renamed looks back from this index.
            ++next_fixed_;
        }
    }

    void advance(std::uint64_t known)
    {
        // Pushing comes before advancing, which promises the reader that nothing earlier will
        // follow.
        push_fixed_before(known);
        if (edits_ != nullptr) {
            edits_->advance(known);
        }
    }

    language::TokenStream& tokens_;
    const ScanPlan& plan_;
    EditQueue* edits_;
    language::BlockWalker* walker_ = nullptr;
    Layout layout_;
    Entry entry_;
    bool keeping_ = false;
    bool have_setting_ = false;
    std::size_t next_fixed_ = 0;
    std::vector<Edit> decided_;
};

// A source that ends when the reader of the edits has gone.
class Cancellable final : public language::Source {
public:
    Cancellable(language::Source& source, EditQueue* edits) : source_(source), edits_(edits) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        // Returning 0 looks like the end of the input, so the walk winds down by itself and
        // error() still tells only of the source.
        return edits_ != nullptr && edits_->cancelled() ? 0 : source_.read(buffer, capacity);
    }
    int error() const override { return source_.error(); }

private:
    language::Source& source_;
    EditQueue* edits_;
};

}  // namespace

Layout scan_document(language::Source& source, const ScanPlan& plan, EditQueue* edits, int& read_error)
{
    Cancellable cancellable(source, edits);
    language::Diagnostics unheard("", nullptr);
    Layout layout;
    {
        // The stream must outlive the walk, as its read error is asked for afterwards and then
        // passed to finish().
        language::TokenStream tokens(cancellable, unheard);
        layout = Scan(tokens, plan, edits).run();
        read_error = tokens.read_error();
    }
    if (edits != nullptr) {
        edits->finish(layout.size, read_error);
    }
    return layout;
}

}  // namespace set
