#include "check/diagnostics.hpp"

#include <utility>

namespace check {

Diagnostics::Diagnostics(std::string document_name, std::FILE* out, std::uint64_t limit)
    : name_(std::move(document_name)), out_(out), limit_(limit)
{
}

void Diagnostics::error(std::uint32_t line, std::string_view message)
{
    ++count_;
    if (out_ == nullptr || count_ > limit_) {
        return;
    }
    std::fprintf(out_, "%s:%u: error: %.*s\n", name_.c_str(), static_cast<unsigned>(line),
                 static_cast<int>(message.size()), message.data());
}

void Diagnostics::finish()
{
    if (out_ != nullptr && count_ > limit_) {
        std::fprintf(
            out_, "%s: %llu more errors not shown\n", name_.c_str(), static_cast<unsigned long long>(count_ - limit_));
    }
    if (out_ != nullptr) {
        std::fflush(out_);
    }
}

std::string quoted(std::string_view name)
{
    std::string text;
    text.reserve(name.size() + 2);
    text += '"';
    for (char c : name) {
        // Names come from the document; keep a message on one line whatever
        // bytes they hold.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            text += '?';
        } else {
            text += c;
        }
    }
    text += '"';
    return text;
}

}  // namespace check
