#pragma once

#include <cstddef>
#include <cstring>

namespace scene {

inline constexpr std::size_t copy_block = 16;

// Copies size bytes as whole 16-byte blocks, which compile to a few vector
// moves instead of a call. Both ranges must stay readable and writable up to
// size rounded up to the block; the extra bytes written are overwritten by
// what comes next or lie past the end of the text.
inline char* copy_in_blocks(char* destination, const char* source, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += copy_block) {
        std::memcpy(destination + at, source + at, copy_block);
    }
    return destination + size;
}

}  // namespace scene
