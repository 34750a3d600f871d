#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "language/source.hpp"
#include "merge/document_layout.hpp"

namespace merge {

// Bytes written to a file descriptor through a buffer; the first failure
// is kept and later writes are dropped.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    void write(const char* bytes, std::size_t size);
    bool flush();
    int error() const { return error_; }

    // Copies bytes of a file straight into the output by the kernel, the
    // buffer flushed first. `cannot`, with nothing copied, where the
    // kernel cannot (another kind of file, another file system): then it
    // is not tried again and the caller copies through write. `short_read`
    // when the file ends before the range does.
    enum class KernelCopy { copied, cannot, short_read };
    KernelCopy copy_from(int in_fd, std::uint64_t offset, std::uint64_t size);

private:
    int fd_;
    int error_ = 0;
    bool kernel_copies_ = true;
    std::string buffer_;
};

class KeepingSource;

// A document to merge, read twice: once as tokens, to find its entries,
// and once by byte ranges, to copy them. A regular file is read in place
// both times, its size and modification time kept from its opening to
// tell whether it changed in between. Any other input (a pipe, a FIFO, a
// device, standard input that is no regular file at its start) is read
// once, in order and without a seek, and kept in a temporary file as it
// is read, so the document is never held in memory.
class InputDocument {
public:
    // Opens the named file, or standard input for "-"; null when it cannot
    // be opened, or its copy cannot be made, with `why` saying so.
    // `open_flags` are added to the named file's (O_NONBLOCK: a FIFO is
    // not waited for).
    static std::unique_ptr<InputDocument> open(const std::string& path, std::string& why, int open_flags = 0);
    ~InputDocument();
    InputDocument(const InputDocument&) = delete;
    InputDocument& operator=(const InputDocument&) = delete;

    const std::string& name() const { return name_; }
    // The bytes for the first reading.
    language::Source& source() { return *source_; }
    // The status of the input as opened (of the pipe, not of its copy).
    const struct stat& status() const { return opened_; }
    // True when this document is the regular file `other` describes.
    bool is_file(const struct stat& other) const;
    // True when the document is a regular file whose size or modification
    // time is no longer what it was when it was opened.
    bool changed() const;
    // The errno of a failed write to the kept copy, or 0.
    int keep_error() const;
    // True when this document is the file behind `fd`.
    bool is_file_of(int fd) const;
    // True when `path` names this document's file, through links too.
    bool is_file_at(const std::string& path) const;
    // Reads up to `size` bytes at `offset`: the count read (0 at the end),
    // or -1 with errno set.
    long read_at(std::uint64_t offset, char* bytes, std::size_t size) const;
    // Copies a range of the document; false with the errno of a failed
    // read, or 0 when the document is shorter than it was.
    bool copy(ByteRange range, Output& out, int& error) const;

private:
    InputDocument() = default;

    std::string name_;
    int fd_ = -1;            // the document, or its kept copy
    bool own_ = false;       // fd_ is to be closed
    int input_fd_ = -1;      // a named input that is kept: to be closed
    bool in_place_ = false;  // a regular file, read where it is
    struct stat opened_ {};  // the input's status when it was opened
    std::unique_ptr<language::Source> source_;
    const KeepingSource* keeping_ = nullptr;  // the source, where it keeps a copy
};

}  // namespace merge
