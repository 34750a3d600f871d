/*
 * Decides whether a new scene may replace what already stands at its output path. scene_there
 * tests the first bytes of the file, and only if they begin a scene document does it open the file
 * and lay it out whole, collecting the names of its template objects. other_scene_refusal then
 * compares those names with the new scene's by plain vector equality. Both lists must therefore be
 * sorted and free of duplicates: document_bodies does this for the file, the caller for the scene.
 */
#include "merge/scene_target.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/file_head.hpp"
#include "language/diagnostics.hpp"
#include "language/scene_head.hpp"
#include "language/token_stream.hpp"
#include "merge/document_layout.hpp"

namespace merge {

namespace {

// A file read from its start with pread, leaving its offset as it is.
class StartSource final : public language::Source {
public:
    explicit StartSource(int fd) : fd_(fd) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        // Only a read interrupted by a signal is tried again. Other failures return 0 like the end
        // of the file, so error() is what tells the two apart.
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer, capacity, at_);
            if (n >= 0) {
                at_ += n;
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                error_ = errno;
                return 0;
            }
        }
    }
    int error() const override { return error_; }

private:
    int fd_;
    off_t at_ = 0;
    int error_ = 0;
};

// The bodies as a message lists them: quoted, the first few.
std::string listed(const std::vector<std::string>& bodies)
{
    if (bodies.empty()) {
        return "no body";
    }
    constexpr std::size_t shown = 3;
    std::string text;
    for (std::size_t i = 0; i < bodies.size() && i < shown; ++i) {
        text += (i == 0 ? "" : ", ") + language::quoted(bodies[i]);
    }
    // Five bodies give three quoted names and " and 2 more".
    if (bodies.size() > shown) {
        text += " and " + std::to_string(bodies.size() - shown) + " more";
    }
    return text;
}

// As much of a file as tells a scene document from any other.
constexpr std::size_t head_bytes = std::size_t{64} * 1024;

}  // namespace

std::vector<std::string> document_bodies(language::Source& source)
{
    language::Diagnostics unheard("", nullptr);  // the document's problems are the checker's
    language::TokenStream tokens(source, unheard);
    std::vector<std::string> bodies;
    lay_out(tokens, [&](language::Kind kind, std::string_view name, Line) {
        if (kind == language::Kind::template_object) {
            bodies.emplace_back(name);
        }
    });
    std::sort(bodies.begin(), bodies.end());
    // unique drops only equal neighbours, so the sort has to come first.
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
    return bodies;
}

std::vector<std::string> file_bodies(int fd)
{
    StartSource source(fd);
    return document_bodies(source);
}

bool holds_scene_document(const std::string& path)
{
    const common::FileHead head = common::read_file_head(path, head_bytes);
    return head.regular && !head.bytes.empty() && language::begins_as_scene_document(head.bytes, head.whole);
}

SceneThere scene_there(const std::string& path)
{
    SceneThere there;
    if (!holds_scene_document(path)) {
        return there;
    }
    // O_NONBLOCK keeps the open from waiting for a writer should the path name a pipe by now.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return there;  // the write says what is wrong with it
    }
    there.document = true;
    there.bodies = file_bodies(fd);
    ::close(fd);
    return there;
}

std::string other_scene_refusal(const std::string& option, const std::string& path, const SceneThere& there,
                                const std::vector<std::string>& bodies, const std::string& writer)
{
    // A document without bodies still counts as one: only a scene that has none either may replace
    // it.
    if (!there.document || there.bodies == bodies) {
        return {};
    }
    return option + " " + path + ": " + path + " holds a scene document of other bodies (" + listed(there.bodies) +
           ") than " + writer + " (" + listed(bodies) + "); give the scene its own file name, or remove " + path +
           " first";
}

}  // namespace merge
