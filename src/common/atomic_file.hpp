#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace common {

// What writing a file whole came to.
struct WholeFile {
    int error = 0;           // the errno of what failed, or 0
    bool abandoned = false;  // the writer gave up: nothing was written, the target is as it was
    // The hard links the replaced file had besides the name written: they
    // keep the earlier content, as the new file has only this name.
    std::uint64_t other_links = 0;
    // Why the file was not replaced where the errno does not say it all
    // (an owner the new file cannot be given), or empty.
    std::string why;
    bool written() const { return error == 0 && !abandoned; }
};

// Why a write failed: `why`, or the errno's text.
std::string failure_reason(const WholeFile& outcome);

// Writes a file whole or not at all: into a new file beside the target,
// then renamed over it. On any failure the new file is removed and the
// target is left as it was.
// - A symbolic link is written through, as cp does: the file it names
//   (after every link of a chain, as the kernel follows them, with its
//   rules for links in sticky folders) is replaced, and the link stays; a
//   dangling link makes the file it names.
// - A replaced file keeps its owner, group and permissions; where the new
//   file cannot be given them, the file is not replaced (`why` says so).
// - A folder is refused (EISDIR).
// - A regular file with other hard links is replaced under this name only:
//   the other links keep the earlier content (other_links says how many).
// - A target that exists and is not a regular file (a device, a pipe)
//   cannot be replaced that way and is written in place.
// - The new file's name is short enough for any name the file system takes
//   as a target; while it exists, every signal whose default action ends
//   the program (where it is not ignored or handled otherwise) removes it
//   before it ends the program as it would have without it.
WholeFile write_file_whole(const std::string& path, const std::function<void(std::ostream&)>& write);

// The same for a writer of its own that writes to the descriptor and gives
// false to give up (its own failure, a read that failed, which it reports).
// `still_wanted`, where given, is asked last, just before the rename: false
// gives up too.
WholeFile write_descriptor_whole(const std::string& path, const std::function<bool(int fd)>& write,
                                 const std::function<bool()>& still_wanted = {});

// The file a write to `path` goes to, as the kernel resolves it: the
// regular file at the end of its links, or the path itself where it names
// no file (a dangling link among them), a device or a pipe. An empty text
// with errno set where the kernel refuses the path (ELOOP, EACCES).
std::string written_path(const std::string& path);

// The warning of a write that split a file from its other hard links.
std::string split_links_warning(const std::string& path, const WholeFile& outcome);

}  // namespace common
