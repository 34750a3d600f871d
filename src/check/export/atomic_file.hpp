#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace check {

// Writes a file whole or not at all: into a new file beside the target,
// then renamed over it. On any failure the new file is removed and the
// target is left as it was. A target that exists and is not a regular file
// (a device, a pipe) cannot be replaced that way and is written in place.
// Gives 0, or the errno of what failed.
int write_file_whole(const std::string& path, const std::function<void(std::ostream&)>& write);

}  // namespace check
