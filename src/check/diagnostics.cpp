/*
 * Turns each reported problem into one text line and passes it to a stream, to a caller's list, or
 * to both. Counting goes on whatever the destination, and finish() belongs after the last error(),
 * because it works out the omitted number from the final count.
 */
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
    // The count has already gone up, so with a limit of 100 the 101st problem is the first left
    // out. Without a list to fill, its text is not even built.
    if ((out_ == nullptr || count_ > limit_) && collected_ == nullptr) {
        return;
    }
    write(line, name_ + ':' + std::to_string(line) + ": error: " + std::string(message), count_ <= limit_);
}

void Diagnostics::finish()
{
    if (count_ > limit_) {
        write(0, name_ + ": " + std::to_string(count_ - limit_) + " more errors not shown", true);
    }
    if (out_ != nullptr) {
        std::fflush(out_);
    }
}

void Diagnostics::write(std::uint32_t line, std::string text, bool shown)
{
    // The stream is served first because the text is moved into the list below.
    if (out_ != nullptr && shown) {
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fputc('\n', out_);
    }
    if (collected_ != nullptr) {
        collected_->push_back({line, std::move(text), shown});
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
