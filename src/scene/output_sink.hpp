#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace scene {

// Buffered writer of the document to a file descriptor. Text is formatted
// straight into one of two large blocks; a full block goes to a writer
// thread, which writes it with write(2) while the other block fills, so
// formatting and the output device work at the same time. The first failed
// write puts the sink in a failed state: it keeps the system's reason and
// drops everything after it, and the section writers stop at the next node.
class OutputSink {
public:
    static constexpr std::size_t default_capacity = std::size_t{512} * 1024;
    // Room past every reservation: formatting copies in 16-byte blocks and
    // may write up to one block beyond what it keeps.
    static constexpr std::size_t slack = 32;

    explicit OutputSink(int fd, std::size_t capacity = default_capacity);
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
    // Stops the writer thread; text not flushed is dropped.
    ~OutputSink();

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

    // Writes out everything buffered and waits until it is written.
    // Returns false once any write failed.
    bool flush();

    bool failed() const { return error() != 0; }
    // The errno of the first failed write, or 0.
    int error() const { return error_.load(std::memory_order_acquire); }

private:
    char* reserve_slow(std::size_t size);
    // Queues the filled block for the writer and goes on in the other one.
    void hand_over();
    void wait_until_written();
    void write_blocks();
    void write_all(const char* data, std::size_t size);

    int fd_;
    std::size_t capacity_;
    std::array<std::unique_ptr<char[]>, 2> blocks_;
    std::size_t filling_ = 0;  // the block that is being formatted into
    char* cursor_;
    char* end_;
    std::atomic<int> error_{0};

    // Shared with the writer thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    const char* queued_ = nullptr;
    std::size_t queued_size_ = 0;
    bool writing_ = false;  // a block is queued or being written
    bool stopping_ = false;

    std::thread writer_;  // last: it starts once everything above is set
};

}  // namespace scene
