#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/block_vector.hpp"
#include "language/text_table.hpp"
#include "language/vocabulary.hpp"

namespace language {

using Id = std::uint32_t;
inline constexpr Id no_id = 0xffffffffu;
using Line = std::uint64_t;  // 1-based; 0 is no line

// The prefixes of the bodies a document names, each once: "ball" for the
// masses "ball 0_0", "ball center" and their springs and vertices.
class Bodies {
public:
    // The index of a prefix, added the first time it is met.
    std::uint32_t intern(std::string_view prefix);
    std::optional<std::uint32_t> find(std::string_view prefix) const;
    std::string_view prefix(std::uint32_t body) const { return text_.name(body); }
    std::uint32_t size() const { return text_.size(); }

private:
    TextTable text_;
    std::uint32_t last_ = 0xffffffffu;  // names come in runs of one body
};

// The forms a generated name takes after its prefix.
enum class Form : std::uint8_t {
    general,  // any other name: kept as text
    node,     // " i_j" (a vertex: " vx i_j")
    centre,   // " center"
    end1,     // " end1" (a vertex: " vx end1")
    end2,
};

// A name read back into its parts: body, form and node indices.
struct NameParts {
    Form form = Form::general;
    std::string_view prefix;
    std::uint32_t i = 0, j = 0;
};

// Splits a name of the given kind into its generated parts, or gives
// Form::general when it has none. Indices are plain decimal without
// leading zeros, below 2^31, as the generator writes them.
NameParts parse_name(Kind kind, std::string_view name);

// A name of a body's generated form split at its prefix: the masses,
// variable vectors and vertices ("P 3_4", "P vx end1") and the springs
// ("P 0_0->1_0", "P 2_3->center"). `tail` is the text after the prefix and
// its separator ("3_4", "end1", "0_0->1_0"); a spring's tail is its first
// end's node text, the arrow and its second end's text, which are `first`
// and `second` (for any other kind both are the tail). The rules are
// parse_name's, so that every program reads generated names alike.
struct GeneratedName {
    std::string_view prefix, tail, first, second;
};
std::optional<GeneratedName> split_generated(Kind kind, std::string_view name);

// The edits (a byte put in, taken out or changed) that turn one name into
// the other, counted up to `most`: beyond it, most + 1. For the messages
// that name the nearest name to one that is not there.
std::size_t edit_distance(std::string_view a, std::string_view b,
                          std::size_t most = std::numeric_limits<std::size_t>::max() - 1);

// The text of a generated name of `kind` from its prefix and parts.
std::string generated_name(Kind kind, std::string_view prefix, Form form, std::uint32_t i, std::uint32_t j);

// The names of one kind of item. A name gets its id the first time it is
// met, defined or referred to, so references may come before definitions.
// A name of generated form is held as (body, form, i, j), found through a
// grid of ids per body; any other name as text.
class NameTable {
public:
    NameTable(Kind kind, Bodies& bodies) : kind_(kind), bodies_(&bodies) {}

    Id intern(std::string_view name);
    std::optional<Id> find(std::string_view name) const;
    // find() of a generated name of `body` by its parts, without its text:
    // false when only the text could tell (a name kept as text, beyond the
    // grid); else `id` is the name's, or no_id when the table has it not.
    bool find_parts(std::uint32_t body, const NameParts& parts, Id& id) const
    {
        const std::size_t g = std::size_t{body} * form_count + static_cast<std::size_t>(parts.form);
        if (g < grids_.size()) {
            const std::vector<std::vector<Id>>& rows = grids_[g].rows;
            if (parts.i < rows.size() && parts.j < rows[parts.i].size()) {
                id = rows[parts.i][parts.j];
                return true;
            }
        }
        // Beyond the grid: absent, unless some generated name is kept as text.
        id = no_id;
        return !far_names_;
    }
    // intern() of a generated name of `body`, which the bodies hold
    // already, by its parts; `text` gives its text if the table needs it.
    template <typename Text>
    Id intern_parts(std::uint32_t body, const NameParts& parts, const Text& text)
    {
        if (Id* s = slot(body, parts, true)) {
            if (*s == no_id) {
                // A name first met beyond the grid's reach was kept as text.
                const auto kept = far_names_ ? text_.find(text()) : std::nullopt;
                *s = kept ? text_ids_[*kept] : add({body, parts.i, parts.j, parts.form});
            }
            return *s;
        }
        far_names_ = true;
        return intern_text(text());
    }
    bool defined(Id id) const { return def_line_[id] != 0; }
    Line def_line(Id id) const { return def_line_[id]; }
    void define(Id id, Line line) { def_line_[id] = line; }
    Id size() const { return static_cast<Id>(def_line_.size()); }

    // The name's text, rebuilt for the generated forms.
    std::string name(Id id) const;
    // The generated parts of a name: body and form, and the node indices.
    Form form(Id id) const { return entries_[id].form(); }
    std::uint32_t body(Id id) const { return entries_[id].body(); }  // unused for Form::general
    std::uint32_t stack(Id id) const { return entries_[id].i; }
    std::uint32_t slice(Id id) const { return entries_[id].j; }

private:
    // The form in the top three bits, then the body, or for Form::general
    // the index into text_.
    struct Entry {
        std::uint32_t form_and_body = 0;
        std::uint32_t i = 0, j = 0;
        Entry() = default;
        Entry(std::uint32_t body, std::uint32_t stack, std::uint32_t slice, Form f)
            : form_and_body(static_cast<std::uint32_t>(f) << 29 | body), i(stack), j(slice)
        {
        }
        Form form() const { return static_cast<Form>(form_and_body >> 29); }
        std::uint32_t body() const { return form_and_body & 0x1fffffffu; }
    };
    static constexpr std::size_t form_count = 5;
    // Ids by node indices, one grid per body and form; poles are node 0_0
    // of their form. A slot is no_id until its name is met.
    struct Grid {
        std::vector<std::vector<Id>> rows;
    };
    Id* slot(std::uint32_t body, const NameParts& parts, bool grow);
    Id add(const Entry& entry);
    Id intern_text(std::string_view name);

    Kind kind_;
    Bodies* bodies_;
    TextTable text_;
    std::vector<Id> text_ids_;  // by text_ index
    std::vector<Grid> grids_;   // by body * form count + form
    BlockVector<Entry> entries_;
    BlockVector<Line> def_line_;
    bool far_names_ = false;  // some generated name is kept as text
};

// The name tables of every kind, sharing one list of bodies.
struct Names {
    Bodies bodies;
    std::vector<NameTable> tables;
    Names();
    Names(const Names&) = delete;
    Names& operator=(const Names&) = delete;
    NameTable& operator[](Kind kind) { return tables[static_cast<std::size_t>(kind)]; }
    const NameTable& operator[](Kind kind) const { return tables[static_cast<std::size_t>(kind)]; }
};

}  // namespace language
