/*
 * Packs names into one run of bytes: add writes the kind, three numbers and the bytes not shared
 * with the name before, in the order for_each reads them back, so the two must change together.
 */
#include "merge/definition_list.hpp"

#include <algorithm>

namespace merge {

void DefinitionList::add(language::Kind kind, std::string_view name, language::Line line)
{
    const std::size_t most = std::min(name.size(), last_name_.size());
    // After "P 3_4", the name "P 3_5" shares 4 bytes and stores just "5".
    const std::size_t shared = static_cast<std::size_t>(
        std::mismatch(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(most), last_name_.begin()).first -
        name.begin());
    bytes_.push_back(static_cast<char>(kind));
    put_number(shared);
    put_number(name.size() - shared);
    put_number(unsigned_of(static_cast<std::int64_t>(line - last_line_)));
    bytes_.insert(bytes_.end(), name.begin() + static_cast<std::ptrdiff_t>(shared), name.end());
    last_name_.assign(name);
    last_line_ = line;
}

// Seven bits a byte, the lowest first; a set top bit says more follow.
void DefinitionList::put_number(std::uint64_t n)
{
    // 300 is 2 * 128 + 44, so it becomes the bytes 0xAC 0x02.
    while (n >= 0x80) {
        bytes_.push_back(static_cast<char>((n & 0x7f) | 0x80));
        n >>= 7;
    }
    bytes_.push_back(static_cast<char>(n));
}

std::uint64_t DefinitionList::number_at(std::size_t& at) const
{
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes_[at++]);
        n |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return n;
        }
    }
}

}  // namespace merge
