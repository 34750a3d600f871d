#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "check/front_end.hpp"
#include "language/text_table.hpp"

namespace check {

// The key of an unordered pair of ids: the lower id in the high half.
inline std::uint64_t pair_key(std::uint32_t a, std::uint32_t b)
{
    if (a > b) {
        std::swap(a, b);
    }
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// A map from pairs of two distinct ids (springs, surface edges) to a small
// record, flat and open-addressed: one key and one record per slot, no
// node per entry, at most seven eighths full. The pair of an id with
// itself is never stored, so its key, 0 for id 0, marks an empty slot.
template <typename Record>
class PairMap {
public:
    // The record of `key`, and true when it was inserted as `initial`.
    std::pair<Record*, bool> try_emplace(std::uint64_t key, const Record& initial)
    {
        if (full(size_ + 1)) {
            grow();
        }
        const std::size_t i = probe(key);
        if (keys_[i] == key) {
            return {&records_[i], false};
        }
        keys_[i] = key;
        records_[i] = initial;
        ++size_;
        return {&records_[i], true};
    }

    const Record* find(std::uint64_t key) const
    {
        if (keys_.empty()) {
            return nullptr;
        }
        const std::size_t i = probe(key);
        return keys_[i] == key ? &records_[i] : nullptr;
    }

    // Calls visit(key, record) for every entry, in no particular order.
    template <typename Visit>
    void for_each(Visit visit) const
    {
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] != empty) {
                visit(keys_[i], records_[i]);
            }
        }
    }

    void reserve(std::size_t entries)
    {
        while (full(entries)) {
            grow();
        }
    }

    std::size_t size() const { return size_; }

private:
    static constexpr std::uint64_t empty = 0;

    bool full(std::size_t entries) const { return entries * 8 > keys_.size() * 7; }

    std::size_t probe(std::uint64_t key) const
    {
        const std::size_t mask = keys_.size() - 1;
        std::size_t i = static_cast<std::size_t>(mix_bits(key)) & mask;
        while (keys_[i] != key && keys_[i] != empty) {
            i = (i + 1) & mask;
        }
        return i;
    }

    void grow()
    {
        std::vector<std::uint64_t> old_keys(keys_.empty() ? 64 : keys_.size() * 2, empty);
        std::vector<Record> old_records(old_keys.size());
        old_keys.swap(keys_);
        old_records.swap(records_);
        for (std::size_t j = 0; j < old_keys.size(); ++j) {
            if (old_keys[j] != empty) {
                const std::size_t i = probe(old_keys[j]);
                keys_[i] = old_keys[j];
                records_[i] = old_records[j];
            }
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<Record> records_;
    std::size_t size_ = 0;
};

}  // namespace check
