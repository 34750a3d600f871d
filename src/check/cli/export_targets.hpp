#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace check {

struct ExportTarget {
    std::string_view flag;
    std::string path;
};

// Why the exports cannot be written as asked, or an empty text when they
// can: an empty file name, "-" (standard output, which holds the summary),
// a file that is the document being read
// (`document` is its status, or null when it has none), or a file that
// two exports name. Files are told apart by device and inode, not by how
// their names are spelled.
std::string refuse_targets(const std::vector<ExportTarget>& targets, const struct stat* document);

}  // namespace check
