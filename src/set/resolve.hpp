#pragma once

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/model/value.hpp"
#include "merge/input_document.hpp"
#include "set/assignment.hpp"
#include "set/document_scan.hpp"

namespace set {

// Where a value goes: a value replaced, or a setting or field the
// document does not give, inserted.
struct Place {
    enum class How : std::uint8_t { replace, insert_setting, insert_field };
    How how = How::replace;
    ValueSlot slot;                        // replace: the value's bytes
    std::uint64_t at = 0;                  // insert: where
    language::Word word{};                 // insert: the setting's or field's word
    check::Type type = check::Type::real;  // what the value must be
    std::string what;                      // as messages name it: constant real "ball width"
};

// What a NAME of the command line means in a document: one meaning, in
// this order, the first that the document has a place for: a setting
// (dt), a template field (object.radius, connection.k; BODY:object.radius
// for a template of that name), a constant by its full name, BODY:REST for
// the constant "BODY REST", and REST for "P REST" when one body P has it.
// A quoted name is a constant's full name only.
struct Resolution {
    std::vector<Place> places;
    std::string refusal;  // why there is none, for the command line
};
Resolution resolve(const Assignment& assignment, const Layout& layout, const std::string& document);

// The places in one entry (or setting) that a name may mean however the
// rest of the document turns out: for setting values while the document is
// still being read. `seen` keeps the entries met so far, for the first
// definition of each name.
class PossiblePlaces {
public:
    explicit PossiblePlaces(const std::vector<Assignment>& assignments) : assignments_(assignments) {}
    // Each place with the index of its assignment.
    void in_entry(const Entry& entry, std::vector<std::pair<std::size_t, Place>>& out);
    void in_setting(const SettingEntry& setting, std::vector<std::pair<std::size_t, Place>>& out);

private:
    const std::vector<Assignment>& assignments_;
    std::set<std::pair<language::Block, std::string>> seen_;
};

// The places of every object template's radius, each with the template's
// name, and of dt, which --fit sets.
std::vector<std::pair<std::string, Place>> radius_places(const Layout& layout);
std::vector<Place> dt_places(const Layout& layout);

// The edit that writes `value` at a place: a replaced value keeps the
// blanks around it, an inserted one is laid out as the generator lays
// its fields out. Texts made here are kept in `texts`.
Edit edit_at(const Place& place, std::string_view value, const merge::InputDocument& input,
             std::deque<std::string>& texts);

// Every name one could set in the document, in the forms resolve() takes.
std::vector<std::string> names_to_set(const Layout& layout);

// The name nearest `name` by edit distance, or an empty text.
std::string nearest(std::string_view name, const std::vector<std::string>& names);

}  // namespace set
