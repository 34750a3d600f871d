#pragma once

#include <cstddef>
#include <string>

namespace common {

// The first bytes of the regular file a path names, through its links as
// the kernel follows them.
struct FileHead {
    bool regular = false;  // a regular file that could be read
    std::string bytes;     // its first bytes
    bool whole = false;    // they are the whole file
};

// Reads up to `most` bytes. A path that names no regular file, or one that
// cannot be read, gives `regular` false.
FileHead read_file_head(const std::string& path, std::size_t most);

}  // namespace common
