#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace language {

// A sequence kept in blocks of a fixed size: it grows a block at a time,
// with no copy of what it holds and no spare half, and its elements stay
// where they are. An index is a shift and a mask.
template <typename T, std::size_t BlockBits = 12>
class BlockVector {
public:
    static constexpr std::size_t block_size = std::size_t{1} << BlockBits;

    T& operator[](std::size_t i) { return blocks_[i >> BlockBits][i & (block_size - 1)]; }
    const T& operator[](std::size_t i) const { return blocks_[i >> BlockBits][i & (block_size - 1)]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& push_back(const T& value)
    {
        if ((size_ & (block_size - 1)) == 0 && size_ >> BlockBits == blocks_.size()) {
            blocks_.push_back(std::make_unique<T[]>(block_size));
        }
        T& slot = (*this)[size_++];
        slot = value;
        return slot;
    }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    // Grows to `n` elements, the new ones as T{} makes them; never shrinks.
    void resize(std::size_t n)
    {
        while (size_ < n) {
            push_back(T{});
        }
    }

    template <typename Self, typename Value>
    class Iterator {
    public:
        Iterator(Self* owner, std::size_t at) : owner_(owner), at_(at) {}
        Value& operator*() const { return (*owner_)[at_]; }
        Value* operator->() const { return &(*owner_)[at_]; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        Self* owner_;
        std::size_t at_;
    };
    using iterator = Iterator<BlockVector, T>;
    using const_iterator = Iterator<const BlockVector, const T>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace language
