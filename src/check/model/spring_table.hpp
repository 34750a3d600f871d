#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/pair_map.hpp"
#include "language/block_vector.hpp"
#include "language/names.hpp"

namespace check {

// The springs: every pair of objects a connection joins, once.
struct Spring {
    std::uint32_t ordinal = 0;      // among the springs, in document order
    std::uint16_t name_offset = 0;  // its name's line after its connect line, when the name is canonical
    bool canonical = false;         // named "P a->b" after its ends, in connect order: the name is not kept
    bool forward = false;           // the connect field's first object is the lower id
};

// The springs by ordinal, with their two ends, and found by their pair of
// objects without a table of every pair: a document gives the springs of
// one object (its connect field's first) one after another, so each object
// keeps the run of ordinals it starts, and a spring that is in no run (a
// second run of its object, or one of a long run) is kept in a small map.
// About 16 bytes a spring where a map of every pair takes 32 or more.
class SpringTable {
public:
    // The spring of the pair with this key (see pair_key), and true when it
    // was added as `spring`, whose ordinal must be the table's size.
    std::pair<Spring*, bool> try_emplace(std::uint64_t key, const Spring& spring)
    {
        if (Spring* found = find_mutable(key)) {
            return {found, false};
        }
        recent_ = {};
        const auto ordinal = static_cast<std::uint32_t>(springs_.size());
        const auto low = static_cast<Id>(key >> 32), high = static_cast<Id>(key);
        springs_.push_back(spring).ordinal = ordinal;
        ends_.push_back({low, high});
        const Id first = spring.forward ? low : high;
        if (runs_.size() <= first) {
            runs_.resize(std::size_t{first} + 1, Run{});
        }
        Run& run = runs_[first];
        if (run.count == 0) {
            run = {ordinal, 1};
        } else if (run.first + run.count == ordinal && run.count < longest_run) {
            ++run.count;
        } else {
            apart_.try_emplace(key, ordinal);
        }
        return {&springs_.back(), true};
    }

    const Spring* find(std::uint64_t key) const { return const_cast<SpringTable*>(this)->find_mutable(key); }

    // Calls visit(key, spring) for every spring, in ordinal order.
    template <typename Visit>
    void for_each(Visit visit) const
    {
        for (std::size_t o = 0; o < springs_.size(); ++o) {
            const Ends& e = ends_[o];
            visit(pair_key(e.low, e.high), springs_[o]);
        }
    }

    std::size_t size() const { return springs_.size(); }
    // The two objects of spring `ordinal`, the lower id first.
    std::pair<Id, Id> ends(std::uint32_t ordinal) const { return {ends_[ordinal].low, ends_[ordinal].high}; }

private:
    static constexpr std::uint32_t longest_run = 16;
    struct Ends {
        Id low = no_id, high = no_id;
    };
    struct Run {
        std::uint32_t first = 0, count = 0;
    };

    Spring* in_run(Id first, Id low, Id high)
    {
        if (first >= runs_.size()) {
            return nullptr;
        }
        const Run& run = runs_[first];
        for (std::uint32_t o = run.first; o < run.first + run.count; ++o) {
            if (ends_[o].low == low && ends_[o].high == high) {
                return &springs_[o];
            }
        }
        return nullptr;
    }

    Spring* find_mutable(std::uint64_t key)
    {
        // A triangle looks its pairs up more than once: its depend lines,
        // then its edges.
        for (const Recent& r : recent_) {
            if (r.key == key && r.key != 0) {
                return r.spring;
            }
        }
        Spring* found = search(key);
        recent_[next_recent_] = {key, found};
        next_recent_ = (next_recent_ + 1) % recent_.size();
        return found;
    }

    Spring* search(std::uint64_t key)
    {
        const auto low = static_cast<Id>(key >> 32), high = static_cast<Id>(key);
        if (Spring* s = in_run(low, low, high)) {
            return s;
        }
        if (Spring* s = in_run(high, low, high)) {
            return s;
        }
        if (apart_.size() != 0) {
            if (const std::uint32_t* o = apart_.find(key)) {
                return &springs_[*o];
            }
        }
        return nullptr;
    }

    struct Recent {
        std::uint64_t key = 0;  // no pair of distinct ids has key 0
        Spring* spring = nullptr;
    };
    std::array<Recent, 4> recent_{};
    std::size_t next_recent_ = 0;
    BlockVector<Spring> springs_;
    BlockVector<Ends> ends_;
    std::vector<Run> runs_;         // by object id: the springs it starts
    PairMap<std::uint32_t> apart_;  // the ordinals of springs in no run
};

}  // namespace check
