/*
 * Finds names that more than one document defines and reports each to a sink with the place of the
 * earlier definition. A name of generated form is just appended to its body's list by define and
 * compared when finish_document runs, while any other name is looked up and reported at once.
 * finish_document must run between one document's definitions and the next one's, since
 * first_of_document_ is the boundary between current and earlier bodies. The tables are keyed by
 * views into blocks_ and the bodies' key strings, so that text must neither move nor change once a
 * table refers to it.
 */
#include "merge/defined_names.hpp"

#include <algorithm>
#include <cstring>

#include "language/name_forms.hpp"

namespace merge {

namespace {

using language::Kind;

constexpr std::size_t block_bytes = std::size_t{1} << 20;

std::string full_name(Kind kind, std::string_view prefix, std::string_view tail)
{
    // Undoes the split, which leaves the separator out of both parts: prefix "P" and tail "3_4" of
    // a kind other than vertex give "P 3_4".
    std::string name(prefix);
    name += kind == Kind::vertex ? language::name_forms::vertex : std::string_view(" ");
    name += tail;
    return name;
}

}  // namespace

std::string_view DefinedNames::BodyNames::key(std::size_t k) const
{
    // A key starts where the one before it ends: with ends 4 and 9, key 1 is the 5 bytes from
    // offset 4.
    const std::uint32_t begin = k == 0 ? 0 : ends[k - 1];
    return std::string_view(keys).substr(begin, ends[k] - begin);
}

std::string_view DefinedNames::keep(std::string_view name)
{
    if (name.size() > block_left_) {
        // A longer name gets a block of its own size. Full blocks are kept as they are, so views
        // handed out earlier stay valid.
        const std::size_t size = std::max(block_bytes, name.size());
        blocks_.push_back(std::make_unique<char[]>(size));
        block_next_ = blocks_.back().get();
        block_left_ = size;
    }
    char* text = block_next_;
    // memcpy must not be given a null pointer even for zero bytes, and block_next_ is null until
    // the first block exists.
    if (!name.empty()) {
        std::memcpy(text, name.data(), name.size());
    }
    block_next_ += name.size();
    block_left_ -= name.size();
    return {text, name.size()};
}

DefinedNames::BodyNames& DefinedNames::body(std::string_view prefix, std::uint32_t document)
{
    // The first test keeps a body of the document before from being taken up again when the new
    // one starts with the same prefix.
    if (last_body_ >= first_of_document_ && last_body_ < bodies_.size() && bodies_[last_body_].prefix == prefix) {
        return bodies_[last_body_];
    }
    // A scene of thousands of bodies: the document's bodies by a table.
    std::vector<std::size_t>& with_prefix = bodies_by_prefix_[std::string(prefix)];
    // Indices are appended in growing order, so the last one alone tells whether this document
    // already has a body with the prefix.
    if (!with_prefix.empty() && with_prefix.back() >= first_of_document_) {
        last_body_ = with_prefix.back();
        return bodies_[last_body_];
    }
    last_body_ = bodies_.size();
    bodies_.push_back({std::string(prefix), document, {}, {}, {}});
    with_prefix.push_back(last_body_);
    return bodies_.back();
}

void DefinedNames::define(Kind kind, std::string_view name, DefinitionPlace place, const SharedSink& shared)
{
    // The split depends on the text alone, so two names are equal exactly
    // when their kinds, prefixes and tails are.
    if (const auto generated = language::split_generated(kind, name)) {
        BodyNames& names = body(generated->prefix, place.document);
        names.keys += static_cast<char>(kind);
        names.keys += generated->tail;
        names.ends.push_back(static_cast<std::uint32_t>(names.keys.size()));
        names.lines.push_back(place.line);
        return;
    }
    auto& places = general_[static_cast<std::size_t>(kind)];
    const auto found = places.find(name);
    if (found == places.end()) {
        // The text is copied only for a new name. The first place is never replaced, so a third
        // document is also reported against the first.
        places.emplace(keep(name), place);
    } else if (found->second.document != place.document) {
        shared(kind, name, place.line, found->second);
    }
}

const DefinedNames::KeyLines& DefinedNames::keys_of(std::size_t body_index)
{
    auto [found, added] = key_lines_.try_emplace(body_index);
    if (added) {
        const BodyNames& names = bodies_[body_index];
        for (std::size_t k = 0; k < names.lines.size(); ++k) {
            // A key repeated within one body keeps its first line.
            found->second.try_emplace(names.key(k), names.lines[k]);
        }
    }
    return found->second;
}

void DefinedNames::finish_document(const SharedSink& shared)
{
    for (std::size_t b = first_of_document_; b < bodies_.size(); ++b) {
        // The bodies of earlier documents with this prefix, in document order.
        std::vector<std::size_t> earlier;
        for (const std::size_t other : bodies_by_prefix_[bodies_[b].prefix]) {
            if (other < first_of_document_) {
                earlier.push_back(other);
            }
        }
        const BodyNames& names = bodies_[b];
        for (std::size_t k = 0; k < names.lines.size() && !earlier.empty(); ++k) {
            const std::string_view key = names.key(k);
            // Earliest document first, and the break below ends the search, so a name found in
            // several documents is reported once, at the first of them.
            for (const std::size_t other : earlier) {
                const KeyLines& keys = keys_of(other);
                if (const auto found = keys.find(key); found != keys.end()) {
                    const auto kind = static_cast<Kind>(key[0]);
                    shared(kind, full_name(kind, names.prefix, key.substr(1)), names.lines[k],
                           {bodies_[other].document, found->second});
                    break;
                }
            }
        }
    }
    first_of_document_ = bodies_.size();
}

}  // namespace merge
