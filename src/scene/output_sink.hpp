#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace scene {

// Buffered writer of the document to a file descriptor. Text is formatted
// straight into one large block that goes out with write(2) when full. The
// first failed write puts the sink in a failed state: it keeps the system's
// reason and drops everything after it, and the writers stop at the next
// node.
class OutputSink {
public:
    static constexpr std::size_t default_capacity = std::size_t{256} * 1024;
    // Room past every reservation: formatting copies in 16-byte blocks and
    // may write up to one block beyond what it keeps.
    static constexpr std::size_t slack = 32;

    explicit OutputSink(int fd, std::size_t capacity = default_capacity);
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
    ~OutputSink() = default;

    // Room for size bytes (and the slack after them) at the returned cursor,
    // or nullptr when size is larger than the whole buffer. Hand the end of
    // what was written to commit().
    char* reserve(std::size_t size)
    {
        if (size <= static_cast<std::size_t>(end_ - cursor_)) [[likely]] {
            return cursor_;
        }
        return reserve_slow(size);
    }
    void commit(char* written_end) { cursor_ = written_end; }

    void put(std::string_view text);

    // Writes out everything buffered. Returns false once any write failed.
    bool flush();

    bool failed() const { return error_ != 0; }
    // The errno of the first failed write, or 0.
    int error() const { return error_; }

private:
    char* reserve_slow(std::size_t size);
    void write_all(const char* data, std::size_t size);

    int fd_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    char* cursor_;
    char* end_;
    int error_ = 0;
};

}  // namespace scene
