#pragma once

#include <sys/stat.h>

#include <string>

namespace set {

// Why `path` cannot be edited in place, looked at before it is opened (so
// that a FIFO without a writer is not waited for): it is no regular file,
// or it names an open descriptor (/dev/stdin, /proc/self/fd/N) rather than
// a file of a folder. Empty where it may be, or where it cannot be looked
// at (the open says why).
std::string in_place_refusal(const std::string& path);

// True when `path` still names the file that `read` describes, as it was:
// the same device and inode, size, modification and change time.
bool unchanged_since(const struct stat& read, const std::string& path);

}  // namespace set
