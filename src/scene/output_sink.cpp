#include "scene/output_sink.hpp"

#include <cerrno>
#include <unistd.h>

namespace scene {

OutputSink::OutputSink(int fd, std::size_t capacity)
    : fd_(fd),
      buffer_(new char[capacity]),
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

void OutputSink::put_slow(std::string_view text)
{
    flush();
    if (text.size() >= static_cast<std::size_t>(end_ - buffer_.get())) {
        write_all(text.data(), text.size());
        return;
    }
    std::memcpy(cursor_, text.data(), text.size());
    cursor_ += text.size();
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
