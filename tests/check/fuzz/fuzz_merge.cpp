// libFuzzer entry point of ellipsoid-merge: the input is cut at its form
// feeds into up to four documents, each given to the merge as a file of
// its own (an anonymous file in memory, named by /proc/self/fd), and
// merged to /dev/null: their layout on threads, the comparison of their
// names and settings, the refusals and the copy of their ranges.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "merge/merge.hpp"

namespace {

// An anonymous file holding `text`, or -1.
int file_of(std::string_view text)
{
    const int fd = ::memfd_create("document", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The scene goes to standard output: made /dev/null, so that a run
    // writes no noise and still writes every byte.
    std::FILE* const sink = std::freopen("/dev/null", "w", stdout);
    return sink == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* const nowhere = std::fopen("/dev/null", "w");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<int> files;
    std::vector<std::string> paths;
    for (std::size_t start = 0; start <= input.size() && files.size() < 4;) {
        const std::size_t end = std::min(input.find('\f', start), input.size());
        const int fd = file_of(input.substr(start, end - start));
        if (fd >= 0) {
            files.push_back(fd);
            paths.push_back("/proc/self/fd/" + std::to_string(fd));
        }
        start = end + 1;
    }
    if (!paths.empty() && nowhere != nullptr) {
        merge::merge_documents(paths, std::string(), nowhere, "ellipsoid-merge");
    }
    for (const int fd : files) {
        ::close(fd);
    }
    return 0;
}
