#include "scene/output_sink.hpp"

#include <cerrno>
#include <unistd.h>

namespace scene {

OutputSink::OutputSink(int fd, std::size_t capacity)
    : fd_(fd),
      capacity_(capacity),
      buffer_(new char[capacity + slack]),
      cursor_(buffer_.get()),
      end_(buffer_.get() + capacity)
{
}

bool OutputSink::flush()
{
    write_all(buffer_.get(), static_cast<std::size_t>(cursor_ - buffer_.get()));
    cursor_ = buffer_.get();
    return !failed();
}

char* OutputSink::reserve_slow(std::size_t size)
{
    flush();
    return size <= capacity_ ? cursor_ : nullptr;
}

void OutputSink::put(std::string_view text)
{
    char* const cursor = reserve(text.size());
    if (cursor == nullptr) {
        write_all(text.data(), text.size());
        return;
    }
    std::memcpy(cursor, text.data(), text.size());
    commit(cursor + text.size());
}

void OutputSink::write_all(const char* data, std::size_t size)
{
    while (size > 0 && !failed()) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno != EINTR) {
                error_ = errno != 0 ? errno : EIO;
            }
            continue;
        }
        if (written == 0) {
            // write(2) makes no progress only on a device that cannot take more.
            error_ = EIO;
            continue;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace scene
