#include "merge/defined_names.hpp"

#include <algorithm>
#include <cstring>

namespace merge {

namespace {

constexpr std::size_t block_bytes = std::size_t{1} << 20;

}  // namespace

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

std::optional<DefinitionPlace> DefinedNames::define(check::Kind kind, std::string_view name, DefinitionPlace place)
{
    auto& places = places_[static_cast<std::size_t>(kind)];
    const auto found = places.find(name);
    if (found == places.end()) {
        places.emplace(keep(name), place);
        return std::nullopt;
    }
    if (found->second.document == place.document) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace merge
