#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace scene {

// Buffered writer of the document to a file descriptor. Pieces are copied
// into one large block that goes out with write(2) when full, so the cost of
// a small piece is a bounds check and a copy. The first failed write puts the
// sink in a failed state: it keeps the system's reason and drops everything
// after it, and the writers stop at the next node.
class OutputSink {
public:
    static constexpr std::size_t default_capacity = std::size_t{256} * 1024;

    explicit OutputSink(int fd, std::size_t capacity = default_capacity);
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
    ~OutputSink() = default;

    void put(std::string_view text)
    {
        if (text.size() > static_cast<std::size_t>(end_ - cursor_)) [[unlikely]] {
            put_slow(text);
            return;
        }
        std::memcpy(cursor_, text.data(), text.size());
        cursor_ += text.size();
    }

    // Writes out everything buffered. Returns false once any write failed.
    bool flush();

    bool failed() const { return error_ != 0; }
    // The errno of the first failed write, or 0.
    int error() const { return error_; }

private:
    void put_slow(std::string_view text);
    void write_all(const char* data, std::size_t size);

    int fd_;
    std::unique_ptr<char[]> buffer_;
    char* cursor_;
    char* end_;
    int error_ = 0;
};

}  // namespace scene
