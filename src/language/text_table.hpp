#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace language {

// A set of byte strings, each with the index it got when first interned.
//
// A document names hundreds of thousands of masses and springs, so the
// table is flat: the names' bytes side by side in one buffer, and an
// open-addressing index whose slots hold the id beside part of the name's
// hash, so that a probe touches one slot and compares bytes only when the
// hashes agree. Its memory is a few words per name plus the name itself.
class TextTable {
public:
    std::uint32_t intern(std::string_view name);
    std::optional<std::uint32_t> find(std::string_view name) const;
    std::string_view name(std::uint32_t id) const
    {
        return {bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]};
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(starts_.size() - 1); }

private:
    // A slot is 0 when empty, else (hash high half << 32) | (id + 1).
    static std::uint64_t slot_of(std::uint64_t hash, std::uint32_t id) { return (hash & ~0xffffffffull) | (id + 1ull); }
    // The slot holding `name`, or the empty slot where it belongs.
    std::size_t probe(std::string_view name, std::uint64_t hash) const;
    void grow();

    // The ids of the names met last, newest first: a document refers to the
    // same few names in runs (the axes in every position, a spring's two
    // masses in its connect and length), and comparing a few short names
    // costs less than hashing and probing a large table.
    static constexpr std::size_t recent_count = 8;
    std::uint32_t recent_[recent_count] = {};
    std::size_t recent_used_ = 0;
    void remember(std::uint32_t id);

    std::vector<char> bytes_;
    std::vector<std::size_t> starts_ = {0};  // name id's bytes are [starts_[id], starts_[id + 1])
    std::vector<std::uint64_t> slots_;       // size a power of two, at most half full
};

// A 64-bit hash of a byte string, eight bytes at a step.
std::uint64_t hash_bytes(std::string_view bytes);

// Mixes the bits of a 64-bit key so that nearby keys spread over a table.
inline std::uint64_t mix_bits(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

}  // namespace language
