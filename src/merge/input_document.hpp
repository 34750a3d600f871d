#pragma once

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

// A document to merge, read twice: once as tokens, to find its entries,
// and once by byte ranges, to copy them. Standard input that is not a
// regular file is kept in a temporary file as it is first read, so the
// document is never held in memory.
class InputDocument {
public:
    // Opens the named file, or standard input for "-"; null with errno set
    // when it cannot be opened.
    static std::unique_ptr<InputDocument> open(const std::string& path);
    ~InputDocument();
    InputDocument(const InputDocument&) = delete;
    InputDocument& operator=(const InputDocument&) = delete;

    const std::string& name() const { return name_; }
    // The bytes for the first reading.
    language::Source& source() { return *source_; }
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
    int fd_ = -1;       // the document, or its kept copy
    bool own_ = false;  // fd_ is to be closed
    std::unique_ptr<language::Source> source_;
};

}  // namespace merge
