#include "set/edit_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace set {

namespace {

// Edits and bytes handed over at a time: few enough to keep the reader
// busy, many enough that the lock is rare.
constexpr std::size_t hand_over_edits = 4096;
constexpr std::uint64_t hand_over_bytes = std::uint64_t{1} << 20;
// The most edits waiting for the reader before the finder waits.
constexpr std::size_t most_waiting = std::size_t{1} << 16;
// The input read ahead at a time, between edits.
constexpr std::size_t window_bytes = std::size_t{1} << 20;

}  // namespace

void EditQueue::advance(std::uint64_t known)
{
    pending_known_ = known;
    if (pending_.size() >= hand_over_edits || known - handed_known_ >= hand_over_bytes) {
        hand_over(true, false, 0);
    }
}

void EditQueue::hand_over(bool wait_for_room, bool last, int error)
{
    std::unique_lock lock(mutex_);
    if (wait_for_room && handed_.size() >= most_waiting && !cancelled_) {
        finder_waits_ = true;
        changed_.wait(lock, [&] { return handed_.size() < most_waiting || cancelled_; });
        finder_waits_ = false;
    }
    handed_.insert(handed_.end(), pending_.begin(), pending_.end());
    known_ = pending_known_;
    handed_known_ = pending_known_;
    pending_.clear();
    // The end is told with the last edits, so that the reader never takes
    // the one without the other.
    if (last) {
        done_ = true;
        error_ = error;
    }
    const bool wake = reader_waits_;
    lock.unlock();
    if (wake) {
        changed_.notify_all();
    }
}

void EditQueue::finish(std::uint64_t size, int error)
{
    pending_known_ = size;
    hand_over(false, true, error);
}

bool EditQueue::cancelled()
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void EditQueue::abandon(int error)
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        error_ = error;
    }
    changed_.notify_all();
}

void EditQueue::cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

EditQueue::Known EditQueue::take(std::deque<Edit>& into, std::uint64_t at)
{
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return !handed_.empty() || known_ > at || done_; };
    if (!ready()) {
        reader_waits_ = true;
        changed_.wait(lock, ready);
        reader_waits_ = false;
    }
    into.insert(into.end(), handed_.begin(), handed_.end());
    handed_.clear();
    const Known known{known_, done_, error_};
    const bool wake = finder_waits_;
    lock.unlock();
    if (wake) {
        changed_.notify_all();
    }
    return known;
}

EditedDocument::~EditedDocument()
{
    // A reader that stops early lets the finder stop too.
    if (!done_) {
        edits_.cancel();
    }
}

std::size_t EditedDocument::read(char* buffer, std::size_t capacity)
{
    const std::size_t n = fill(buffer, capacity);
    if (copy_ >= 0 && copy_error_ == 0 && n > 0) {
        merge::Output out(copy_);
        out.write(buffer, n);
        if (!out.flush()) {
            copy_error_ = out.error();
        }
    }
    // A copy that cannot be written ends the reading: what is read must be
    // what can be written again.
    return copy_error_ == 0 ? n : 0;
}

std::size_t EditedDocument::fill(char* buffer, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && read_error_ == 0) {
        if (!text_.empty()) {
            const std::size_t k = std::min(text_.size(), capacity - n);
            std::memcpy(buffer + n, text_.data(), k);
            text_.remove_prefix(k);
            n += k;
            continue;
        }
        if (taken_.empty() && at_ >= known_) {
            if (done_) {
                read_error_ = finder_error_;  // after what was read before it failed
                break;
            }
            const EditQueue::Known known = edits_.take(taken_, at_);
            known_ = known.upto;
            done_ = known.done;
            finder_error_ = known.error;
            continue;
        }
        if (!taken_.empty() && taken_.front().begin == at_) {
            text_ = taken_.front().text;
            at_ = taken_.front().end;
            taken_.pop_front();
            continue;
        }
        const std::uint64_t limit = taken_.empty() ? known_ : taken_.front().begin;
        const long got = copy_input(buffer + n, std::min<std::uint64_t>(limit, at_ + (capacity - n)));
        if (got <= 0) {
            changed_ = got == 0;
            read_error_ = got == 0 ? EIO : errno;
            break;
        }
        n += static_cast<std::size_t>(got);
        at_ += static_cast<std::uint64_t>(got);
    }
    return n;
}

long EditedDocument::copy_input(char* buffer, std::uint64_t limit)
{
    const std::uint64_t want = limit - at_;
    // A long run goes straight to the buffer given.
    if (want >= window_bytes) {
        return input_.read_at(at_, buffer, static_cast<std::size_t>(want));
    }
    if (at_ < window_at_ || at_ >= window_at_ + window_size_) {
        window_.resize(window_bytes);
        // Not past what is known: the rest may not be in the input yet.
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(window_bytes, known_ - at_));
        const long got = input_.read_at(at_, window_.data(), size);
        if (got <= 0) {
            return got;
        }
        window_at_ = at_;
        window_size_ = static_cast<std::size_t>(got);
    }
    const auto from = static_cast<std::size_t>(at_ - window_at_);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(want), window_size_ - from);
    std::memcpy(buffer, window_.data() + from, n);
    return static_cast<long>(n);
}

}  // namespace set
