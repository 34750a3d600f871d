#include "merge/defined_names.hpp"

#include <algorithm>
#include <cstring>

#include "language/name_forms.hpp"

namespace merge {

namespace {

using language::Kind;

constexpr std::size_t block_bytes = std::size_t{1} << 20;
constexpr std::size_t longest_tail = 64;

// A node "i_j" (digits and separators) or a pole's word, as a body's
// generated names end.
bool end_text(std::string_view text)
{
    if (text == language::name_forms::centre.substr(1) || text == language::name_forms::end1.substr(1) ||
        text == language::name_forms::end2.substr(1)) {
        return true;
    }
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == language::name_forms::node_separator;
    });
}

// A name of generated form split at its body's prefix: "P 3_4" and
// "P vx 3_4" have the prefix "P" and the tail "3_4", the spring "P 0_0->1_0"
// the tail "0_0->1_0". The split depends on the text alone, so two names
// are equal exactly when their kinds, prefixes and tails are.
bool split_generated(Kind kind, std::string_view name, std::string_view& prefix, std::string_view& tail)
{
    if (kind != Kind::object && kind != Kind::variable_vector && kind != Kind::vertex && kind != Kind::connection) {
        return false;
    }
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos || name.size() - space > longest_tail) {
        return false;
    }
    tail = name.substr(space + 1);
    prefix = name.substr(0, space);
    if (kind == Kind::connection) {
        const std::size_t arrow = tail.find(language::name_forms::arrow);
        if (arrow == std::string_view::npos || !end_text(tail.substr(0, arrow)) ||
            !end_text(tail.substr(arrow + language::name_forms::arrow.size()))) {
            return false;
        }
    } else if (!end_text(tail)) {
        return false;
    }
    constexpr std::string_view vx =
        language::name_forms::vertex.substr(0, language::name_forms::vertex.size() - 1);  // " vx"
    if (kind == Kind::vertex) {
        if (!prefix.ends_with(vx)) {
            return false;
        }
        prefix.remove_suffix(vx.size());
    }
    return true;
}

std::string full_name(Kind kind, std::string_view prefix, std::string_view tail)
{
    std::string name(prefix);
    name += kind == Kind::vertex ? language::name_forms::vertex : std::string_view(" ");
    name += tail;
    return name;
}

}  // namespace

std::string_view DefinedNames::BodyNames::key(std::size_t k) const
{
    const std::uint32_t begin = k == 0 ? 0 : ends[k - 1];
    return std::string_view(keys).substr(begin, ends[k] - begin);
}

std::string_view DefinedNames::keep(std::string_view name)
{
    if (name.size() > block_left_) {
        const std::size_t size = std::max(block_bytes, name.size());
        blocks_.push_back(std::make_unique<char[]>(size));
        block_next_ = blocks_.back().get();
        block_left_ = size;
    }
    char* text = block_next_;
    if (!name.empty()) {
        std::memcpy(text, name.data(), name.size());
    }
    block_next_ += name.size();
    block_left_ -= name.size();
    return {text, name.size()};
}

DefinedNames::BodyNames& DefinedNames::body(std::string_view prefix, std::uint32_t document)
{
    if (last_body_ >= first_of_document_ && last_body_ < bodies_.size() && bodies_[last_body_].prefix == prefix) {
        return bodies_[last_body_];
    }
    for (std::size_t b = first_of_document_; b < bodies_.size(); ++b) {
        if (bodies_[b].prefix == prefix) {
            last_body_ = b;
            return bodies_[b];
        }
    }
    last_body_ = bodies_.size();
    bodies_.push_back({std::string(prefix), document, {}, {}, {}});
    bodies_by_prefix_[std::string(prefix)].push_back(last_body_);
    return bodies_.back();
}

void DefinedNames::define(Kind kind, std::string_view name, DefinitionPlace place, const SharedSink& shared)
{
    std::string_view prefix, tail;
    if (split_generated(kind, name, prefix, tail)) {
        BodyNames& names = body(prefix, place.document);
        names.keys += static_cast<char>(kind);
        names.keys += tail;
        names.ends.push_back(static_cast<std::uint32_t>(names.keys.size()));
        names.lines.push_back(place.line);
        return;
    }
    auto& places = general_[static_cast<std::size_t>(kind)];
    const auto found = places.find(name);
    if (found == places.end()) {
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
