#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "language/source.hpp"
#include "merge/input_document.hpp"

namespace set {

// One change to a document: the bytes [begin, end) give way to `text`
// (begin == end inserts it). The text is held by whoever made the edit.
struct Edit {
    std::uint64_t begin = 0, end = 0;
    std::string_view text;
    bool operator==(const Edit& other) const { return begin == other.begin && end == other.end && text == other.text; }
};

// The edits of a document in order, handed from the thread that finds
// them as it reads the document to the one that reads the edited document,
// with how far the document is known: no edit is found later before that
// offset. A list made in advance is pushed whole and finished at once.
// The finder waits while the reader has many edits yet to take, so that
// what is held does not grow with the document.
class EditQueue {
public:
    // The finder's side. Edits are pushed in order and do not overlap.
    void push(const Edit& edit) { pending_.push_back(edit); }
    // Every edit that begins before `known` has been pushed.
    void advance(std::uint64_t known);
    // The document ends at `size`; `error` is the errno of a failed read, or 0.
    void finish(std::uint64_t size, int error);
    // The reader has gone: the finder may stop.
    bool cancelled();
    // The finder has failed (`error` says how): the reader stops at what
    // is known, without the edits still pending. Allocates nothing.
    void abandon(int error);

    // The reader's side: moves the edits handed over into `into`, waiting
    // until something beyond `at` is known.
    struct Known {
        std::uint64_t upto = 0;
        bool done = false;
        int error = 0;
    };
    Known take(std::deque<Edit>& into, std::uint64_t at);
    void cancel();

private:
    void hand_over(bool wait_for_room, bool last, int error);

    // The finder's own.
    std::vector<Edit> pending_;
    std::uint64_t pending_known_ = 0, handed_known_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Edit> handed_;
    std::uint64_t known_ = 0;
    bool done_ = false, cancelled_ = false;
    bool reader_waits_ = false, finder_waits_ = false;  // each wakes the other only then
    int error_ = 0;
};

// The document with its edits applied, read as a source: the bytes
// between the edits are read where they stand in the input, by offset.
// Every byte given is also written to `copy` when it is a file descriptor,
// so that what was read can be written again as it was.
class EditedDocument final : public language::Source {
public:
    EditedDocument(const merge::InputDocument& input, EditQueue& edits, int copy = -1)
        : input_(input), edits_(edits), copy_(copy)
    {
    }
    ~EditedDocument() override;
    EditedDocument(const EditedDocument&) = delete;
    EditedDocument& operator=(const EditedDocument&) = delete;

    std::size_t read(char* buffer, std::size_t capacity) override;
    // The errno of a failed read of the input or of its scan, or of a
    // failed write of the copy.
    int error() const override { return read_error_ != 0 ? read_error_ : copy_error_; }
    // The input was shorter than when it was scanned.
    bool changed() const { return changed_; }
    // The errno of a failed write of the copy, or 0.
    int copy_error() const { return copy_error_; }

private:
    std::size_t fill(char* buffer, std::size_t capacity);
    // Copies input bytes from `at_` up to `limit`, through a window read
    // ahead, so that the short runs between names cost no read each.
    long copy_input(char* buffer, std::uint64_t limit);

    const merge::InputDocument& input_;
    EditQueue& edits_;
    int copy_;
    std::deque<Edit> taken_;
    std::uint64_t at_ = 0, known_ = 0;  // in the input
    bool done_ = false, changed_ = false;
    std::string_view text_;  // what is left of the edit being given
    std::vector<char> window_;
    std::uint64_t window_at_ = 0;  // the input offset of window_'s first byte
    std::size_t window_size_ = 0;  // the bytes it holds
    int read_error_ = 0, copy_error_ = 0;
    int finder_error_ = 0;  // the finder's, once the reading reaches the end it knew
};

}  // namespace set
