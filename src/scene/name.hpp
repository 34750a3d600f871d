#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "scene/block_copy.hpp"

namespace scene {

// A name that goes into many lines of the document (the prefix), held with
// room after it so that it can be copied in whole blocks.
class Name {
public:
    explicit Name(std::string_view text) : storage_(text.size() + copy_block, '\0'), size_(text.size())
    {
        text.copy(storage_.data(), text.size());
    }

    std::string_view view() const { return {storage_.data(), size_}; }
    std::size_t size() const { return size_; }
    char* copy_to(char* destination) const { return copy_in_blocks(destination, storage_.data(), size_); }

private:
    std::string storage_;
    std::size_t size_;
};

}  // namespace scene
