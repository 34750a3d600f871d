#include "scene/output_sink.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace scene {

OutputSink::OutputSink(int fd, std::size_t capacity)
    : fd_(fd), capacity_(capacity), blocks_{std::make_unique_for_overwrite<char[]>(capacity + slack),
                                            std::make_unique_for_overwrite<char[]>(capacity + slack)},
      cursor_(blocks_[0].get()), end_(blocks_[0].get() + capacity), writer_([this] { write_blocks(); })
{
    // When the output is a pipe, let it hold a whole block, so that the
    // writer and the reader take turns per block rather than per 64 KiB.
    // Elsewhere, or beyond the system's limit, the call fails and nothing
    // changes.
    (void)fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(capacity_));
}

OutputSink::~OutputSink()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

bool OutputSink::flush()
{
    hand_over();
    wait_until_written();
    return !failed();
}

char* OutputSink::reserve_slow(std::size_t size)
{
    hand_over();
    return size <= capacity_ ? cursor_ : nullptr;
}

void OutputSink::put(std::string_view text)
{
    char* const cursor = reserve(text.size());
    if (cursor != nullptr) {
        std::memcpy(cursor, text.data(), text.size());
        commit(cursor + text.size());
        return;
    }
    // Larger than a block: once the writer is idle, nothing else is in
    // flight and the text can go out directly, in order.
    flush();
    write_all(text.data(), text.size());
}

void OutputSink::hand_over()
{
    char* const filled = blocks_[filling_].get();
    const std::size_t size = static_cast<std::size_t>(cursor_ - filled);
    {
        // The writer must be done with the other block before it is reused.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !writing_; });
        if (size > 0) {
            queued_ = filled;
            queued_size_ = size;
            writing_ = true;
        }
    }
    changed_.notify_all();
    filling_ = 1 - filling_;
    cursor_ = blocks_[filling_].get();
    end_ = cursor_ + capacity_;
}

void OutputSink::wait_until_written()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !writing_; });
}

void OutputSink::write_blocks()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return writing_ || stopping_; });
        if (writing_) {
            const char* const data = queued_;
            const std::size_t size = queued_size_;
            lock.unlock();
            write_all(data, size);
            lock.lock();
            writing_ = false;
            changed_.notify_all();
        } else {
            return;
        }
    }
}

void OutputSink::write_all(const char* data, std::size_t size)
{
    while (size > 0 && !failed()) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno != EINTR) {
                error_.store(errno != 0 ? errno : EIO, std::memory_order_release);
            }
            continue;
        }
        if (written == 0) {
            // write(2) makes no progress only on a device that cannot take more.
            error_.store(EIO, std::memory_order_release);
            continue;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace scene
