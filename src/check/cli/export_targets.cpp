#include "check/cli/export_targets.hpp"

#include <unistd.h>

#include <climits>

#include "check/export/export_table.hpp"
#include "common/atomic_file.hpp"
#include "common/file_head.hpp"
#include "language/scene_head.hpp"

namespace check {

namespace {

// Which file a path names: the file's device and inode where it exists;
// otherwise its folder's, with the name it would have there. Only regular
// files can be lost to an export; a device or a pipe may take any number.
struct FileIdentity {
    bool special = false;
    bool exists = false;
    bool folder_known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string leaf;  // for a file still to be made
};

// The name a dangling link would make, to tell it from the other exports'
// names: the end of its chain of links, each relative link read from its
// own folder. The write itself leaves the links to the kernel.
std::string dangling_end(const std::string& given)
{
    std::string at = given;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        std::string target(PATH_MAX, '\0');
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return at;
        }
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            return at;
        }
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = at.rfind('/');
        if (target.starts_with('/') || slash == std::string::npos) {
            at = target;
        } else {
            at.resize(slash + 1);
            at += target;
        }
    }
    return given;
}

FileIdentity identify(const std::string& given)
{
    // A symbolic link is written through: the file at its end is the one
    // written, made where it does not exist yet.
    const std::string written = common::written_path(given);
    const std::string path = written.empty() ? given : written == given ? dangling_end(given) : written;
    FileIdentity id;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        id.special = !S_ISREG(status.st_mode);
        id.exists = true;
        id.device = status.st_dev;
        id.inode = status.st_ino;
        return id;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    id.leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::stat(folder.c_str(), &status) == 0) {
        id.folder_known = true;
        id.device = status.st_dev;
        id.inode = status.st_ino;
    } else {
        id.leaf = path;  // only the spelling is left to compare
    }
    return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b)
{
    return !a.special && !b.special && a.exists == b.exists && a.folder_known == b.folder_known &&
           a.device == b.device && a.inode == b.inode && a.leaf == b.leaf;
}

std::string option_text(const ExportTarget& target)
{
    return std::string(target.flag) + " " + target.path;
}

// As much of a file as tells a scene document from what an export writes.
constexpr std::size_t head_bytes = std::size_t{64} * 1024;

// Why an export must not replace the file it names, or an empty text: the
// file holds a scene document, by its first bytes or its .scene name, and
// is no file an export wrote. An empty file, or any other, is replaced.
std::string holds_a_document(const ExportTarget& target)
{
    const common::FileHead head = common::read_file_head(target.path, head_bytes);
    if (!head.regular || head.bytes.empty() || export_that_wrote(head.bytes) != nullptr || target.kind == nullptr) {
        return {};
    }
    if (!target.path.ends_with(".scene") && !language::begins_as_scene_document(head.bytes, head.whole)) {
        return {};
    }
    const std::string thing(target.kind->thing);
    return option_text(target) + ": " + target.path + " holds a scene document, not a " + thing + "; give the " +
           thing + "'s own file name (" + std::string(target.flag) + " FILE." + std::string(target.kind->extension) +
           ")";
}

}  // namespace

std::string refuse_targets(const std::vector<ExportTarget>& targets, const struct stat* document)
{
    std::vector<FileIdentity> ids;
    for (const ExportTarget& target : targets) {
        if (target.path.empty()) {
            return std::string(target.flag) + " has an empty file name: name the file to write";
        }
        if (target.path == "-") {
            return std::string(target.flag) +
                   " - names no file: standard output holds the summary; name the file to write (./- for a file "
                   "named -)";
        }
        ids.push_back(identify(target.path));
        const FileIdentity& id = ids.back();
        if (document != nullptr && id.exists && !id.special && id.device == document->st_dev &&
            id.inode == document->st_ino) {
            return option_text(target) + " is the document being checked: write the export to another file";
        }
        for (std::size_t earlier = 0; earlier + 1 < ids.size(); ++earlier) {
            if (same_file(ids[earlier], id)) {
                return option_text(targets[earlier]) + " and " + option_text(target) +
                       " name the same file: give each export its own file";
            }
        }
        if (std::string why = holds_a_document(target); !why.empty()) {
            return why;
        }
    }
    return {};
}

}  // namespace check
