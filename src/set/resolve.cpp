/*
 * Turns a name from the command line into places in a scanned document, and a place into the byte
 * edit that writes a value there. resolve() takes the candidate readings from meanings() in order
 * and looks each one up with places_of(); the first with a place or a refusal settles the name.
 * PossiblePlaces holds the same meanings against one entry or setting at a time, before the layout
 * is complete, so it may give places that resolve() later does not. edit_at() reads the bytes
 * round a place to fit the edit to the blanks and line ends there. When a name finds nothing,
 * names_to_set() and nearest() supply a suggestion.
 */
#include "set/resolve.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "language/diagnostics.hpp"

namespace set {

using language::Block;
using language::Setting;
using language::Word;

namespace {

constexpr std::string_view blanks = " \t\r\n\f\v";

// One meaning a name may have, before the document is asked.
struct Meaning {
    enum class Kind : std::uint8_t { setting, field, constant, suffix };
    Kind kind = Kind::constant;
    // Only the members that `kind` calls for are read; the others stay value-initialised.
    Setting setting{};
    Block block{};     // field: the template kind
    Word word{};       // field: its word
    std::string name;  // constant: its full name; field: the template's name, or empty for any; suffix: the rest
};

// "object.radius" or "connection.k": a field of a template kind.
bool template_form(std::string_view text, Block& block, Word& word)
{
    // The first dot splits the text, so a body's prefix must be cut off before the call:
    // "ball:object" is no kind.
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view kind = text.substr(0, dot);
    if (kind == language::text_of(Word::object)) {
        block = Block::template_object;
    } else if (kind == language::text_of(Word::connection)) {
        block = Block::template_connection;
    } else {
        return false;
    }
    word = language::word_of(text.substr(dot + 1));
    const language::FieldSchema* field = language::schema_of(block).field(word);
    // `block` and `word` may be written even when this gives false, so they are to be read only on
    // true. A field that holds a name is turned down, and names_to_set() leaves it out too.
    return field != nullptr && field->shape != language::Shape::name;
}

// The meanings of a name, in the order they are tried.
std::vector<Meaning> meanings(const Assignment& a)
{
    std::vector<Meaning> list;
    if (!a.quoted) {
        for (std::size_t s = 0; s < language::setting_count; ++s) {
            if (language::text_of(static_cast<Setting>(s)) == a.name) {
                list.push_back({Meaning::Kind::setting, static_cast<Setting>(s), {}, {}, {}});
            }
        }
        Block block{};
        Word word{};
        if (template_form(a.name, block, word)) {
            list.push_back({Meaning::Kind::field, {}, block, word, {}});
        }
    }
    // The full name comes before the readings split at a colon, so a constant whose own name holds
    // a colon is found as it is written.
    list.push_back({Meaning::Kind::constant, {}, {}, {}, a.name});
    if (a.quoted) {
        return list;
    }
    // Each colon is tried as the split, since a body's name may hold colons too.
    // "a:b:object.radius" gives first the constant "a b:object.radius", then the radius of the
    // template "a:b".
    for (std::size_t colon = a.name.find(':'); colon != std::string::npos; colon = a.name.find(':', colon + 1)) {
        const std::string body = a.name.substr(0, colon);
        const std::string rest = a.name.substr(colon + 1);
        Block block{};
        Word word{};
        if (template_form(rest, block, word)) {
            list.push_back({Meaning::Kind::field, {}, block, word, body});
        } else if (!body.empty() && !rest.empty()) {
            // The colon stands for the space in the constant's name: "ball:width" looks for "ball
            // width".
            list.push_back({Meaning::Kind::constant, {}, {}, {}, body});
            list.back().name.append(" ").append(rest);
        }
    }
    list.push_back({Meaning::Kind::suffix, {}, {}, {}, a.name});
    return list;
}

bool is_constant(Block block)
{
    return block == Block::constant_vector || block == Block::constant_real;
}

check::Type field_type(Block block, Word word)
{
    const language::FieldSchema* field = language::schema_of(block).field(word);
    // A word the schema does not know counts as real here; for names from the command line,
    // template_form() has already turned such words down.
    return field != nullptr && field->shape == language::Shape::truth ? check::Type::truth : check::Type::real;
}

std::string entry_text(const Entry& e)
{
    return std::string(language::schema_of(e.block).text()) + " " + language::quoted(e.name);
}

// The place of a field's value in an entry: its value, or where it goes
// when the entry does not give it. None in a block that is not closed.
bool place_in(const Entry& e, Word word, std::vector<Place>& out)
{
    Place place;
    // The word matters only to an insertion, where edit_at() writes it; for a constant the callers
    // pass Word::expression.
    place.word = word;
    if (is_constant(e.block)) {
        place.type = e.block == Block::constant_vector ? check::Type::vector : check::Type::real;
        place.what = entry_text(e);
    } else {
        place.type = field_type(e.block, word);
        place.what = "the " + std::string(language::text_of(word)) + " of " + entry_text(e);
    }
    // `how` still has its default, replace, so only the slot is left to fill in.
    if (const ValueSlot* slot = e.field(word)) {
        place.slot = *slot;
    } else if (e.closed) {
        place.how = Place::How::insert_field;
        place.at = e.close;
    } else {
        return false;
    }
    out.push_back(std::move(place));
    return true;
}

// A setting given more than once yields a place for each time, so that all of them take the new
// value. One not given yields a single insertion.
std::vector<Place> setting_places(const Layout& layout, Setting setting)
{
    std::vector<Place> places;
    const std::string what = "the " + std::string(language::text_of(setting)) + " setting";
    for (const SettingEntry& s : layout.settings) {
        if (s.setting == setting) {
            places.push_back({Place::How::replace, s.value, 0, {}, check::Type::real, what});
        }
    }
    if (places.empty()) {
        places.push_back({Place::How::insert_setting,
                          {},
                          0,
                          language::setting_word[static_cast<std::size_t>(setting)],
                          check::Type::real,
                          what});
    }
    return places;
}

std::string form_of(Block block, Word word)
{
    return std::string(language::text_of(block == Block::template_object ? Word::object : Word::connection)) + "." +
           std::string(language::text_of(word));
}

// Joins names for a message: "a", "a or b", "a, b or c". The first name is tested for before the
// last, or a single name would begin with " or ".
std::string choices(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? "" : i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// The places of one meaning, or why it is ambiguous.
Resolution places_of(const Meaning& m, const Layout& layout)
{
    // Left with neither places nor a refusal, the result tells resolve() that the document has
    // nothing under this meaning, and it goes on to the next.
    Resolution r;
    switch (m.kind) {
    case Meaning::Kind::setting:
        r.places = setting_places(layout, m.setting);
        break;
    case Meaning::Kind::field:
        if (!m.name.empty()) {
            if (const Entry* e = layout.find(m.block, m.name)) {
                place_in(*e, m.word, r.places);
            }
        } else if (const std::vector<const Entry*> found = layout.first_of(m.block); found.size() == 1) {
            place_in(*found.front(), m.word, r.places);
        } else if (found.size() > 1) {
            // With more than one template the bare form is refused, and the message spells out the
            // full forms to pick from, as in "a:object.radius or b:object.radius".
            std::vector<std::string> names;
            names.reserve(found.size());
            for (const Entry* e : found) {
                names.push_back(e->name);
                names.back().append(":").append(form_of(m.block, m.word));
            }
            r.refusal = "the document has " + std::to_string(found.size()) + " " +
                        std::string(language::schema_of(m.block).text()) + "s: give " + choices(names);
        }
        break;
    case Meaning::Kind::constant: {
        // Vectors and reals are looked up apart, so one name can be found as both; nothing in the
        // name tells which is meant, hence the refusal.
        const Entry* vector = layout.find(Block::constant_vector, m.name);
        const Entry* real = layout.find(Block::constant_real, m.name);
        if (vector != nullptr && real != nullptr) {
            r.refusal = "both a constant vector and a constant real are named " + language::quoted(m.name);
        } else if (vector != nullptr || real != nullptr) {
            place_in(vector != nullptr ? *vector : *real, Word::expression, r.places);
        }
        break;
    }
    case Meaning::Kind::suffix: {
        std::vector<std::string> bodies;
        Resolution only;
        for (const std::string& body : layout.bodies()) {
            // The body and the name are joined into a full name, "ball" and "width" giving "ball
            // width". The recursion is one level deep, as the inner call is made for a constant.
            Resolution one = places_of({Meaning::Kind::constant, {}, {}, {}, body + " " + m.name}, layout);
            // A refusal counts as a find too, so that a name both a vector and a real under the
            // one body is reported and not passed over.
            if (!one.places.empty() || !one.refusal.empty()) {
                bodies.push_back(body + ":" + m.name);
                // Holds the last match, and is used only when it is the single one.
                only = std::move(one);
            }
        }
        if (bodies.size() == 1) {
            r = std::move(only);
        } else if (bodies.size() > 1) {
            r.refusal = std::to_string(bodies.size()) + " bodies have a " + m.name + ": give " + choices(bodies);
        }
        break;
    }
    }
    return r;
}

}  // namespace

// Gives either places or a refusal, not both, so a caller can test `refusal` alone.
Resolution resolve(const Assignment& assignment, const Layout& layout, const std::string& document)
{
    for (const Meaning& m : meanings(assignment)) {
        Resolution r = places_of(m, layout);
        if (!r.refusal.empty()) {
            r.refusal = assignment.name + ": " + r.refusal;
            r.places.clear();
            return r;
        }
        if (r.places.empty()) {
            continue;
        }
        // The type is checked once a meaning has been settled on: a place of the wrong type is
        // refused and does not send the search on to a later meaning.
        for (const Place& p : r.places) {
            if (p.type != assignment.type) {
                r.refusal = assignment.text + ": " + p.what + " takes " + check::type_name(p.type) + ", not " +
                            check::type_name(assignment.type);
                // `p` refers into these places, so the message is built before they are cleared
                // and the loop is left straight after.
                r.places.clear();
                return r;
            }
        }
        return r;
    }
    // A quoted name is a constant's full name: the nearest is one of those.
    Resolution r;
    std::vector<std::string> names = names_to_set(layout);
    if (assignment.quoted) {
        std::erase_if(names, [&](const std::string& n) {
            return layout.find(Block::constant_vector, n) == nullptr && layout.find(Block::constant_real, n) == nullptr;
        });
        r.refusal = document + " has no constant named " + language::quoted(assignment.name);
    } else {
        r.refusal = document + " has no value named " + assignment.name;
    }
    const std::string near = nearest(assignment.name, names);
    // For a quoted name the list may have been emptied above, and then no suggestion is added.
    if (!near.empty()) {
        r.refusal += "; the nearest is " + (assignment.quoted ? language::quoted(near) : near);
    }
    return r;
}

void PossiblePlaces::in_entry(const Entry& entry, std::vector<std::pair<std::size_t, Place>>& out)
{
    // Entries must come in document order, as the first one met claims its block kind and name.
    // The claim is made inside the test, so it holds even if no assignment means the entry.
    if (!entry.named || !seen_.emplace(entry.block, entry.name).second) {
        return;  // only a first definition is set
    }
    // Meanings are not ranked and ambiguity is not refused here, as the rest of the document is
    // unknown: each match is given. The caller has to compare the outcome with resolve() once the
    // layout is whole.
    for (std::size_t a = 0; a < assignments_.size(); ++a) {
        for (const Meaning& m : meanings(assignments_[a])) {
            // For the suffix "width" in "ball width", the length 10 is more than 6 and index 4
            // holds the space. Whether "ball" is a body cannot be told yet.
            std::vector<Place> places;
            // A constant of that name, or of a name that ends in a space and it.
            const bool constant =
                is_constant(entry.block) &&
                ((m.kind == Meaning::Kind::constant && entry.name == m.name) ||
                 (m.kind == Meaning::Kind::suffix && entry.name.size() > m.name.size() + 1 &&
                  entry.name.ends_with(m.name) && entry.name[entry.name.size() - m.name.size() - 1] == ' '));
            if (m.kind == Meaning::Kind::field && entry.block == m.block && (m.name.empty() || m.name == entry.name)) {
                place_in(entry, m.word, places);
            } else if (constant) {
                place_in(entry, Word::expression, places);
            }
            for (Place& p : places) {
                out.emplace_back(a, std::move(p));
            }
        }
    }
}

// Each occurrence gives a place, as in setting_places(), but with `what` left empty. A setting the
// document lacks gets none here, since only the document's end shows that it is missing.
void PossiblePlaces::in_setting(const SettingEntry& setting, std::vector<std::pair<std::size_t, Place>>& out)
{
    for (std::size_t a = 0; a < assignments_.size(); ++a) {
        for (const Meaning& m : meanings(assignments_[a])) {
            if (m.kind == Meaning::Kind::setting && m.setting == setting.setting) {
                out.emplace_back(a, Place{Place::How::replace, setting.value, 0, {}, check::Type::real, {}});
            }
        }
    }
}

std::vector<std::pair<std::string, Place>> radius_places(const Layout& layout)
{
    std::vector<std::pair<std::string, Place>> named;
    for (const Entry* e : layout.first_of(Block::template_object)) {
        std::vector<Place> places;
        // An entry gives at most one place, so front() is all there is. A template with neither a
        // radius nor a closing brace is left out.
        if (place_in(*e, Word::radius, places)) {
            named.emplace_back(e->name, std::move(places.front()));
        }
    }
    return named;
}

std::vector<Place> dt_places(const Layout& layout)
{
    return setting_places(layout, Setting::dt);
}

namespace {

bool blank(char c)
{
    return blanks.find(c) != std::string_view::npos;
}

// The first offset in [begin, end) that is no blank, or `end`.
std::uint64_t first_unblank(const merge::InputDocument& input, std::uint64_t begin, std::uint64_t end)
{
    char chunk[4096];
    while (begin < end) {
        // A short read will do, as the scan goes on from what came; a failed or empty one counts
        // as if the rest were blank.
        const long n =
            input.read_at(begin, chunk, static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, sizeof chunk)));
        if (n <= 0) {
            return end;
        }
        for (long i = 0; i < n; ++i) {
            if (!blank(chunk[i])) {
                return begin + static_cast<std::uint64_t>(i);
            }
        }
        begin += static_cast<std::uint64_t>(n);
    }
    return end;
}

// Just after the last offset in [begin, end) that is no blank, or `begin`.
std::uint64_t last_unblank(const merge::InputDocument& input, std::uint64_t begin, std::uint64_t end)
{
    char chunk[4096];
    while (end > begin) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, sizeof chunk));
        const long n = input.read_at(end - want, chunk, want);
        // The window is measured back from `end`, so its bytes can be placed only when all of them
        // came; otherwise the end reached so far is given.
        if (n != static_cast<long>(want)) {
            return end;
        }
        for (std::size_t i = want; i-- > 0;) {
            if (!blank(chunk[i])) {
                // With `end` 105, `want` 4 and the last unblank byte at index 2, this is 105 - 4 +
                // 2 + 1 = 104, one past that byte.
                return end - want + i + 1;
            }
        }
        end -= want;
    }
    return begin;
}

// The line end of the document's first line: CR LF where it ends so, else
// LF (a document of one line, or none, takes LF).
std::string_view first_line_end(const merge::InputDocument& input)
{
    char chunk[4096];
    for (std::uint64_t at = 0;;) {
        const long n = input.read_at(at, chunk, sizeof chunk);
        if (n <= 0) {
            return "\n";
        }
        const std::string_view read(chunk, static_cast<std::size_t>(n));
        // When the LF is the first byte of a later chunk, a CR before it was in the chunk already
        // overwritten, so that one byte is read again.
        if (const std::size_t lf = read.find('\n'); lf != std::string_view::npos) {
            char before = '\0';
            const bool crlf =
                lf > 0 ? read[lf - 1] == '\r' : at > 0 && input.read_at(at - 1, &before, 1) == 1 && before == '\r';
            return crlf ? "\r\n" : "\n";
        }
        at += static_cast<std::uint64_t>(n);
    }
}

// `parts` one after another, kept in `texts`.
std::string_view kept_text(std::deque<std::string>& texts, std::initializer_list<std::string_view> parts)
{
    // A deque leaves its elements where they are when one is added at the end, so views given out
    // earlier stay valid. A growing vector would move the strings, and the short texts stored
    // inside them. The views last as long as `texts` does.
    std::string& text = texts.emplace_back();
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

}  // namespace

Edit edit_at(const Place& place, std::string_view value, const merge::InputDocument& input,
             std::deque<std::string>& texts)
{
    const std::string_view word = language::text_of(place.word);
    switch (place.how) {
    case Place::How::insert_setting:
        // Goes to offset 0 whatever `place.at` holds, ahead of the document's first line and with
        // the same line end.
        return {0, 0, kept_text(texts, {word, "\t\t\t{ ", value, " }", first_line_end(input)})};
    case Place::How::insert_field: {
        // On a line of its own where the closing brace starts one, ended as
        // the line before it is.
        std::array<char, 2> before{'\n', '\n'};
        // Of the two bytes before the brace, the nearer tells whether the brace starts a line, the
        // farther whether that line end is CR LF. For a brace at 50 they are 48 and 49; at 1 there
        // is only byte 0, and at 0 nothing is read.
        const std::uint64_t from = place.at < 2 ? 0 : place.at - 2;
        const auto count = static_cast<std::size_t>(place.at - from);
        const bool read = count == 0 || input.read_at(from, before.data(), count) == static_cast<long>(count);
        // A failed read counts as no line start, so the field then goes on the brace's own line.
        const bool line_start = place.at == 0 || (read && before[count - 1] == '\n');
        const std::string_view line_end = count == 2 && before[0] == '\r' ? "\r\n" : "\n";
        return {place.at, place.at,
                line_start ? kept_text(texts, {"\t", word, "\t\t{ ", value, " }", line_end})
                           : kept_text(texts, {" ", word, " { ", value, " } "})};
    }
    case Place::How::replace:
        break;
    }
    // A slot holding " 0.5 " from 100 to 105 gives the edit 101 to 104, and the spaces stay. A
    // slot that is empty or all blank has no value to trim to, so it is overwritten whole, with a
    // space on either side of the new value.
    const std::uint64_t begin = first_unblank(input, place.slot.begin, place.slot.end);
    if (begin == place.slot.end) {
        return {place.slot.begin, place.slot.end, kept_text(texts, {" ", value, " "})};
    }
    // `value` itself is handed on here and not kept in `texts`, so the caller's text must last as
    // long as the edit.
    return {begin, last_unblank(input, begin, place.slot.end), value};
}

std::vector<std::string> names_to_set(const Layout& layout)
{
    std::vector<std::string> names;
    for (std::size_t s = 0; s < language::setting_count; ++s) {
        names.emplace_back(language::text_of(static_cast<Setting>(s)));
    }
    for (const Block block : {Block::template_object, Block::template_connection}) {
        const std::vector<const Entry*> found = layout.first_of(block);
        for (const language::FieldSchema& f : language::schema_of(block).fields) {
            if (f.shape == language::Shape::name) {
                continue;
            }
            // One template of a kind takes the short form, as in "object.radius"; with more, each
            // name carries its template's, since places_of() refuses the short form then.
            for (const Entry* e : found) {
                names.push_back((found.size() == 1 ? std::string() : e->name + ":") + form_of(block, f.key));
            }
        }
    }
    const std::vector<std::string> bodies = layout.bodies();
    std::vector<const Entry*> constants = layout.first_of(Block::constant_vector);
    const std::vector<const Entry*> reals = layout.first_of(Block::constant_real);
    constants.insert(constants.end(), reals.begin(), reals.end());
    // A constant is a body's when its name is the body's prefix, a space
    // and more: the prefixes are looked up at its spaces, not tried one by
    // one, and each body's name is given in the order of the bodies.
    std::unordered_map<std::string_view, std::size_t> body_index;
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        // The keys are views into `bodies`, which must stay unchanged while the map is in use.
        body_index.try_emplace(bodies[b], b);
    }
    std::vector<std::size_t> owners;
    for (const Entry* constant : constants) {
        const Entry& e = *constant;
        names.push_back(e.name);
        owners.clear();
        // A trailing space is no split, as nothing would follow the prefix. For "a b c" the
        // prefixes looked up are "a" and "a b"; if both are bodies, the names given are "a:b c"
        // and "a b:c".
        for (std::size_t space = e.name.find(' '); space != std::string::npos && space + 1 < e.name.size();
             space = e.name.find(' ', space + 1)) {
            if (const auto found = body_index.find(std::string_view(e.name).substr(0, space));
                found != body_index.end()) {
                owners.push_back(found->second);
            }
        }
        std::sort(owners.begin(), owners.end());
        for (const std::size_t b : owners) {
            const std::string& body = bodies[b];
            // With a single body the prefix is left off, as the suffix meaning finds the constant
            // by the rest alone.
            std::string& name = names.emplace_back(bodies.size() == 1 ? std::string() : body + ":");
            // The second argument is a start position, not a length, as `e.name` is a std::string:
            // with the body "ball", "ball width" is copied from 5 on, giving "width".
            name.append(e.name, body.size() + 1);
        }
    }
    return names;
}

std::string nearest(std::string_view name, const std::vector<std::string>& names)
{
    std::string best;
    std::size_t best_distance = 0;
    for (const std::string& candidate : names) {
        std::size_t distance = language::edit_distance(name, candidate);
        // A name without its body is near the same name with one.
        const std::size_t colon = candidate.rfind(':');
        // So "widt" is measured against "width" as well as "ball:width", and the distance 1 counts
        // instead of 6.
        if (name.find(':') == std::string_view::npos && colon != std::string::npos) {
            distance = std::min(distance, language::edit_distance(name, std::string_view(candidate).substr(colon + 1)));
        }
        // Only a smaller distance replaces the best, so a tie goes to the candidate listed first.
        // The distance has no limit: the nearest name is given however far off it is.
        if (best.empty() || distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace set
