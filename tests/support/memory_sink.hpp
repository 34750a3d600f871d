#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "scene/output_sink.hpp"

namespace testing_support {

// An OutputSink over an anonymous file, whose whole content can be read back.
class CapturedSink {
public:
    explicit CapturedSink(std::size_t capacity = scene::OutputSink::default_capacity);
    ~CapturedSink();
    CapturedSink(const CapturedSink&) = delete;
    CapturedSink& operator=(const CapturedSink&) = delete;

    scene::OutputSink& sink() { return *sink_; }
    int fd() const;
    // Flushes the sink and returns everything written so far.
    std::string text();

private:
    std::FILE* file_;
    std::unique_ptr<scene::OutputSink> sink_;
};

}  // namespace testing_support
