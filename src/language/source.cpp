/*
 * Feeds the document's bytes to the reader from a descriptor or from memory.
 */
#include "language/source.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace language {

std::size_t FdSource::read(char* buffer, std::size_t capacity)
{
    // A failure sticks: later calls return 0 without reading again.
    if (error_ != 0) {
        return 0;
    }
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            error_ = errno;
            return 0;
        }
    }
}

std::size_t MemorySource::read(char* buffer, std::size_t capacity)
{
    const std::size_t n = bytes_.size() < capacity ? bytes_.size() : capacity;
    // An empty view may have a null data(), which memcpy must not be given.
    if (n != 0) {
        std::memcpy(buffer, bytes_.data(), n);
    }
    bytes_.remove_prefix(n);
    return n;
}

}  // namespace language
