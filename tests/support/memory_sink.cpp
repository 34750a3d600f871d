/*
 * Gives a test an output sink backed by a temporary file and reads back what was written through
 * it.
 */
#include "support/memory_sink.hpp"

#include <stdexcept>
#include <unistd.h>

namespace testing_support {

CapturedSink::CapturedSink(std::size_t capacity) : file_(std::tmpfile())
{
    if (file_ == nullptr) {
        throw std::runtime_error("tmpfile");
    }
    sink_ = std::make_unique<scene::OutputSink>(fileno(file_), capacity);
}

CapturedSink::~CapturedSink()
{
    std::fclose(file_);
}

int CapturedSink::fd() const
{
    return fileno(file_);
}

std::string CapturedSink::text()
{
    sink_->flush();
    std::string content;
    char block[65536];
    for (off_t at = 0;;) {
        // Reading at an explicit offset leaves the file's own position alone, so writing can
        // continue after text() and the call can be repeated.
        const ssize_t got = pread(fd(), block, sizeof block, at);
        if (got <= 0) {
            break;
        }
        content.append(block, static_cast<std::size_t>(got));
        at += got;
    }
    return content;
}

}  // namespace testing_support
