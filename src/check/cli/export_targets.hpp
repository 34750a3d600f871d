#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace check {

struct ExportKind;

struct ExportTarget {
    std::string_view flag;
    std::string path;
    const ExportKind* kind = nullptr;  // what it writes
};

// Why the exports cannot be written as asked, or an empty text when they
// can: an empty file name, "-" (standard output, which holds the summary),
// a file that is the document being read
// (`document` is its status, or null when it has none), a file that two
// exports name, or a file that holds a scene document (by its first bytes
// or a .scene name) and not what an export writes. Files are told apart
// by device and inode, not by how their names are spelled.
std::string refuse_targets(const std::vector<ExportTarget>& targets, const struct stat* document);

}  // namespace check
