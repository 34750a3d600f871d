/*
 * Gives each distinct byte string the next index and finds it again by content. intern tries a
 * short list of recent ids, then a linearly probed table, and appends the bytes only when both
 * miss; find goes straight to the table. Growth has to come before probing, because probe stops
 * only at a match or an empty slot.
 */
#include "language/text_table.hpp"

#include <bit>
#include <cstring>

namespace language {

std::uint64_t hash_bytes(std::string_view bytes)
{
    constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15ull;
    // Seeding with the length keeps "a" and "a\0" apart, whose zero-padded last words are equal.
    std::uint64_t h = bytes.size() * multiplier;
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    // One multiply and rotation a word; the final mix spreads every byte
    // over the whole hash.
    while (n >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        h = std::rotl((h ^ word) * multiplier, 31);
        p += 8;
        n -= 8;
    }
    if (n != 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, n);
        h = std::rotl((h ^ word) * multiplier, 31);
    }
    return mix_bits(h);
}

std::size_t TextTable::probe(std::string_view name, std::uint64_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash & ~0xffffffffull;
    // Has no bound of its own: it relies on a table that is not empty and has a free slot.
    for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) {
            return i;
        }
        if ((slot & ~0xffffffffull) == tag && this->name(static_cast<std::uint32_t>(slot) - 1) == name) {
            return i;
        }
    }
}

void TextTable::grow()
{
    std::vector<std::uint64_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint64_t slot : old) {
        if (slot == 0) {
            continue;
        }
        // The low half of the hash is not kept; the name gives it again.
        const std::uint64_t hash = hash_bytes(name(static_cast<std::uint32_t>(slot) - 1));
        // The stored names are distinct, so the first empty slot will do without comparing any.
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        while (slots_[i] != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}

void TextTable::remember(std::uint32_t id)
{
    // Until the list is full it grows by one; after that the shift overwrites the oldest id.
    std::size_t i = recent_used_ < recent_count ? recent_used_++ : recent_count - 1;
    for (; i > 0; --i) {
        recent_[i] = recent_[i - 1];
    }
    recent_[0] = id;
}

std::uint32_t TextTable::intern(std::string_view name)
{
    for (std::size_t i = 0; i < recent_used_; ++i) {
        if (this->name(recent_[i]) == name) {
            return recent_[i];
        }
    }
    // Keeps the table at most half full: 64 slots take 32 names, and the 33rd (66 > 64) doubles
    // them.
    if ((std::size_t{size()} + 1) * 2 > slots_.size()) {
        grow();
    }
    const std::uint64_t hash = hash_bytes(name);
    const std::size_t i = probe(name, hash);
    if (slots_[i] != 0) {
        const std::uint32_t id = static_cast<std::uint32_t>(slots_[i]) - 1;
        remember(id);
        return id;
    }
    // Read before starts_ grows, since size() counts its entries.
    const auto id = size();
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    starts_.push_back(bytes_.size());
    slots_[i] = slot_of(hash, id);
    remember(id);
    return id;
}

std::optional<std::uint32_t> TextTable::find(std::string_view name) const
{
    // Before the first intern there are no slots, and probe's mask would wrap around.
    if (slots_.empty()) {
        return std::nullopt;
    }
    const std::size_t i = probe(name, hash_bytes(name));
    if (slots_[i] == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(slots_[i]) - 1;
}

}  // namespace language
