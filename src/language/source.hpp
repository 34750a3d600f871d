#pragma once

#include <cstddef>
#include <string_view>

namespace language {

// Where the document's bytes come from. The reader pulls them in large
// blocks, so a document is never held whole in memory.
class Source {
public:
    virtual ~Source() = default;
    // Fills up to `capacity` bytes; returns 0 at the end of the input.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
    // The errno of a read that failed, or 0 when the end was the data's end.
    virtual int error() const { return 0; }
};

// A file descriptor, read with read(2), retried when interrupted.
class FdSource final : public Source {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    std::size_t read(char* buffer, std::size_t capacity) override;
    int error() const override { return error_; }

private:
    int fd_;
    int error_ = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t capacity) override;

private:
    std::string_view bytes_;
};

}  // namespace language
