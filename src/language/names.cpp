/*
 * Turns names into ids and back, holding a generated name such as "ball 3_4" by its parts instead
 * of its text. parse_name splits a name into prefix, form and node indices; the prefix is interned
 * in the bodies the tables share, and the indices pick a slot in the grid of that body and form.
 * Names of no generated form, and generated ones too far outside their grid, go to a text table.
 * generated_name is the inverse of parse_name, so the two must change together.
 */
#include "language/names.hpp"

#include <algorithm>
#include <charconv>

#include "language/name_forms.hpp"
#include "language/stencils.hpp"

namespace language {

std::uint32_t Bodies::intern(std::string_view prefix)
{
    // Names in a run of one body are answered here without a table lookup. The start value
    // 0xffffffff marks that there is no last prefix yet to compare with.
    if (last_ != 0xffffffffu && text_.name(last_) == prefix) {
        return last_;
    }
    last_ = text_.intern(prefix);
    return last_;
}

std::optional<std::uint32_t> Bodies::find(std::string_view prefix) const
{
    return text_.find(prefix);
}

namespace {

// A decimal index as the generator writes it: digits, no leading zero but
// for 0 itself, below 2^31.
bool index_text(std::string_view text, std::uint32_t& out)
{
    // Ten digits hold 2147483647, the largest index taken, and cannot overflow the 64-bit sum. So
    // "0" and "12" pass, while "", "012" and "2147483648" do not.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0x7fffffffu) {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// The node text "i_j" at the end of `name`, after a space; gives the text
// before that space.
bool node_suffix(std::string_view name, std::string_view& before, std::uint32_t& i, std::uint32_t& j)
{
    // The last space counts, as a prefix may hold spaces itself: "big ball 3_4" gives "big ball",
    // 3 and 4.
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos) {
        return false;
    }
    const std::string_view node = name.substr(space + 1);
    const std::size_t bar = node.find(name_forms::node_separator);
    if (bar == std::string_view::npos || !index_text(node.substr(0, bar), i) || !index_text(node.substr(bar + 1), j)) {
        return false;
    }
    before = name.substr(0, space);
    return true;
}

}  // namespace

// The hole's values count only when this returns true: i may be written before the second index
// fails.
bool parse_tail(Kind kind, std::string_view tail, StencilHole& hole)
{
    // As parse_name reads the text after a prefix and its separator: a node
    // "i_j" (which starts with a digit, as no pole does), or a pole (a
    // vertex has no centre).
    if (!tail.empty() && tail[0] >= '0' && tail[0] <= '9') {
        const std::size_t bar = tail.find(name_forms::node_separator);
        if (bar == std::string_view::npos || !index_text(tail.substr(0, bar), hole.i) ||
            !index_text(tail.substr(bar + 1), hole.j)) {
            return false;
        }
        hole.form = Form::node;
        return true;
    }
    struct Pole {
        std::string_view word;
        Form form;
    };
    const Pole poles[] = {{name_forms::end1.substr(1), Form::end1},
                          {name_forms::end2.substr(1), Form::end2},
                          {name_forms::centre.substr(1), Form::centre}};
    for (const Pole& pole : poles) {
        if (tail == pole.word) {
            if (pole.form == Form::centre && kind == Kind::vertex) {
                return false;
            }
            hole.form = pole.form;
            hole.i = hole.j = 0;
            return true;
        }
    }
    return false;
}

// Callers must test the form first: i and j can be set while it is still general, as for "ball
// 3_4" read as a vertex, which lacks the " vx". The prefix is a view into `name` and lives no
// longer than its text.
NameParts parse_name(Kind kind, std::string_view name)
{
    NameParts parts;
    const bool vertex = kind == Kind::vertex;
    if (kind != Kind::object && kind != Kind::variable_vector && !vertex) {
        return parts;
    }
    // A vertex's name has " vx" between the prefix and the node or pole.
    auto strip_vertex = [&](std::string_view before) {
        if (!vertex) {
            parts.prefix = before;
            return true;
        }
        // The literal's final space is left out because it was cut off with the node or pole:
        // "ball vx end1" arrives here as "ball vx" and leaves "ball".
        constexpr std::string_view vx = name_forms::vertex.substr(0, 3);  // " vx"
        if (!before.ends_with(vx)) {
            return false;
        }
        parts.prefix = before.substr(0, before.size() - vx.size());
        return true;
    };
    struct Pole {
        std::string_view suffix;
        Form form;
    };
    const Pole poles[] = {
        {name_forms::end1, Form::end1}, {name_forms::end2, Form::end2}, {name_forms::centre, Form::centre}};
    for (const Pole& pole : poles) {
        if (pole.form == Form::centre && vertex) {
            continue;  // the centre has no vertex
        }
        // Poles leave i and j at 0, which is their slot in the grid of their form.
        if (name.ends_with(pole.suffix)) {
            if (strip_vertex(name.substr(0, name.size() - pole.suffix.size()))) {
                parts.form = pole.form;
            }
            return parts;
        }
    }
    std::string_view before;
    if (node_suffix(name, before, parts.i, parts.j) && strip_vertex(before)) {
        parts.form = Form::node;
    }
    return parts;
}

namespace {

// The text of a spring's second end: a node or a pole, as the generator writes it.
bool end_text(std::string_view text)
{
    if (text == name_forms::centre.substr(1) || text == name_forms::end1.substr(1) ||
        text == name_forms::end2.substr(1)) {
        return true;
    }
    const std::size_t bar = text.find(name_forms::node_separator);
    std::uint32_t i = 0, j = 0;
    return bar != std::string_view::npos && index_text(text.substr(0, bar), i) && index_text(text.substr(bar + 1), j);
}

}  // namespace

std::optional<GeneratedName> split_generated(Kind kind, std::string_view name)
{
    if (kind == Kind::connection) {
        // The last arrow separates the ends, since a prefix may hold "->" too. The first end must
        // be a node; only the second may be a pole.
        const std::size_t arrow = name.rfind(name_forms::arrow);
        if (arrow == std::string_view::npos) {
            return std::nullopt;
        }
        const NameParts first = parse_name(Kind::object, name.substr(0, arrow));
        const std::string_view second = name.substr(arrow + name_forms::arrow.size());
        if (first.form != Form::node || !end_text(second)) {
            return std::nullopt;
        }
        // In "P 0_0->1_0" the arrow is at 5 and the prefix is 1 long, so the tail starts at 2 and
        // the first end has 5 - 1 - 1 = 3 bytes, "0_0".
        const std::string_view tail = name.substr(first.prefix.size() + 1);
        return GeneratedName{first.prefix, tail, tail.substr(0, arrow - first.prefix.size() - 1), second};
    }
    const NameParts parts = parse_name(kind, name);
    if (parts.form == Form::general) {
        return std::nullopt;
    }
    const std::size_t separator = kind == Kind::vertex ? name_forms::vertex.size() : 1;
    const std::string_view tail = name.substr(parts.prefix.size() + separator);
    return GeneratedName{parts.prefix, tail, tail, tail};
}

namespace {

std::string node_text(std::uint32_t i, std::uint32_t j)
{
    return std::to_string(i) + name_forms::node_separator + std::to_string(j);
}

// The grid grows with the names it holds; a name far beyond them is kept
// as text, so that a stray index cannot make it huge.
constexpr std::size_t grid_reach = 4096;

}  // namespace

// Gives the place of an id, or null when the name lies outside the grid and the grid is not to
// grow that far. The pointer holds only until a later call grows the same vectors.
Id* NameTable::slot(std::uint32_t body, const NameParts& parts, bool grow)
{
    const std::size_t g = body * form_count + static_cast<std::size_t>(parts.form);
    if (g >= grids_.size()) {
        if (!grow) {
            return nullptr;
        }
        grids_.resize(g + 1);
    }
    auto& rows = grids_[g].rows;
    if (parts.i >= rows.size()) {
        if (!grow || parts.i >= rows.size() + grid_reach) {
            return nullptr;
        }
        rows.resize(parts.i + 1);
    }
    auto& row = rows[parts.i];
    if (parts.j >= row.size()) {
        // A longer row reaches further: one of 1000 ids takes a slice index up to 6095, as 2 *
        // 1000 + 4096 is refused. New slots hold no_id, the mark of a name not met yet.
        if (!grow || parts.j >= 2 * row.size() + grid_reach) {
            return nullptr;
        }
        row.resize(parts.j + 1, no_id);
    }
    return &row[parts.j];
}

Id NameTable::add(const Entry& entry)
{
    const Id id = size();
    entries_.push_back(entry);
    def_line_.push_back(0);
    return id;
}

Id NameTable::intern(std::string_view name)
{
    const NameParts parts = parse_name(kind_, name);
    if (parts.form != Form::general) {
        return intern_parts(bodies_->intern(parts.prefix), parts, [name] { return name; });
    }
    return intern_text(name);
}

Id NameTable::intern_text(std::string_view name)
{
    const std::uint32_t before = text_.size();
    const std::uint32_t index = text_.intern(name);
    // An index equal to the old size means the text is new. text_ids_ then gains one id, which
    // keeps it indexed like text_.
    if (index == before) {
        text_ids_.push_back(add({index, 0, 0, Form::general}));
    }
    return text_ids_[index];
}

std::optional<Id> NameTable::find(std::string_view name) const
{
    const NameParts parts = parse_name(kind_, name);
    if (parts.form != Form::general) {
        const auto body = bodies_->find(parts.prefix);
        if (!body) {
            return std::nullopt;
        }
        // The lookup does not change the table; slot() only grows it when told to.
        Id* s = const_cast<NameTable*>(this)->slot(*body, parts, false);
        if (s != nullptr) {
            return *s == no_id ? std::nullopt : std::optional<Id>(*s);
        }
    }
    const auto index = text_.find(name);
    return index ? std::optional<Id>(text_ids_[*index]) : std::nullopt;
}

// A vertex gets " vx" first, then the form adds its own leading space, as in "ball vx 3_4". The
// indices count for nodes only.
std::string generated_name(Kind kind, std::string_view prefix, Form form, std::uint32_t i, std::uint32_t j)
{
    std::string text(prefix);
    if (kind == Kind::vertex) {
        text += name_forms::vertex.substr(0, 3);
    }
    switch (form) {
    case Form::node:
        text += ' ';
        text += node_text(i, j);
        break;
    case Form::centre:
        text += name_forms::centre;
        break;
    case Form::end1:
        text += name_forms::end1;
        break;
    case Form::end2:
        text += name_forms::end2;
        break;
    case Form::general:
        break;
    }
    return text;
}

std::string NameTable::name(Id id) const
{
    const Entry& e = entries_[id];
    if (e.form() == Form::general) {
        return std::string(text_.name(e.body()));
    }
    return generated_name(kind_, bodies_->prefix(e.body()), e.form(), e.i, e.j);
}

Names::Names()
{
    // tables[k] must be the table of kind k, as operator[] indexes by the kind.
    tables.reserve(kind_count);
    for (int k = 0; k < kind_count; ++k) {
        tables.emplace_back(static_cast<Kind>(k), bodies);
    }
}

std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t most)
{
    // An edit changes the length by at most one, so the difference in length is a lower bound.
    const std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (apart > most) {
        return most + 1;
    }
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // One row serves for the whole table: row[j] is the distance from the first i bytes of a
        // to the first j of b. `diagonal` keeps the value at j - 1 from the row above, which the
        // loop has overwritten by then.
        std::size_t diagonal = row[0];
        row[0] = i;
        std::size_t least = row[0];
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
            least = std::min(least, row[j]);
        }
        // The least value of a row never falls in a later one, so the final distance is past
        // `most` too.
        if (least > most) {
            return most + 1;
        }
    }
    return std::min(row[b.size()], most + 1);
}

}  // namespace language
