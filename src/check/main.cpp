#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "check/checker.hpp"
#include "check/obj_export.hpp"
#include "check/summary.hpp"
#include "check/svg_export.hpp"
#include "check/viewer_adapter.hpp"

namespace {

constexpr int status_sound = 0;
constexpr int status_problems = 1;
constexpr int status_usage = 2;

void write_usage(std::FILE* out, const char* program)
{
    std::fprintf(out,
                 "usage: %s [--obj FILE] [--svg FILE] [--html FILE] [DOCUMENT]\n"
                 "Reads a scene document written by ellipsoid-gen (or edited since), checks\n"
                 "its syntax, names, values, springs, triangles and surface, and prints a\n"
                 "summary. DOCUMENT absent or - reads standard input.\n"
                 "  --obj FILE  write the evaluated surface as a Wavefront OBJ file\n"
                 "  --svg FILE  write a picture of the body as the document's camera sees it\n"
                 "  --html FILE write an interactive page of the body, its springs and problems\n"
                 "  --help      print this text\n"
                 "Problems go to standard error as DOCUMENT:LINE: error: message.\n"
                 "Status: 0 sound, 1 problems found, 2 usage error or unreadable file.\n",
                 program);
}

template <typename Writer>
bool export_file(const std::string& path, Writer write)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    write(out);
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "ellipsoid-check";
    std::string obj_path, svg_path, html_path, document;
    bool have_document = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            write_usage(stdout, program);
            return status_sound;
        }
        if (arg == "--obj" || arg == "--svg" || arg == "--html") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a file name\n", program, arg.c_str());
                write_usage(stderr, program);
                return status_usage;
            }
            (arg == "--obj" ? obj_path : arg == "--svg" ? svg_path : html_path) = argv[++i];
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s\n", program, arg.c_str());
            write_usage(stderr, program);
            return status_usage;
        }
        if (have_document) {
            std::fprintf(stderr, "%s: only one document at a time\n", program);
            write_usage(stderr, program);
            return status_usage;
        }
        document = arg;
        have_document = true;
    }

    std::FILE* file = stdin;
    std::string name = "<stdin>";
    if (have_document && document != "-") {
        file = std::fopen(document.c_str(), "rb");
        if (file == nullptr) {
            std::fprintf(stderr, "%s: cannot open %s: %s\n", program, document.c_str(), std::strerror(errno));
            return status_usage;
        }
        name = document;
    }

    check::FileSource source(file);
    check::Diagnostics diagnostics(name, stderr);
    std::vector<check::DiagnosticLine> problem_lines;
    diagnostics.collect(html_path.empty() ? nullptr : &problem_lines);
    auto result = check::check_document(source, diagnostics, !html_path.empty());
    if (file != stdin) {
        std::fclose(file);
    }
    if (result->read_failed) {
        diagnostics.finish();
        std::fprintf(stderr, "%s: cannot read %s\n", program, name.c_str());
        return status_usage;
    }

    int status = diagnostics.count() == 0 ? status_sound : status_problems;
    if (!obj_path.empty() &&
        !export_file(obj_path, [&](std::ostream& out) { check::write_obj(out, result->document); })) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, obj_path.c_str());
        status = status_usage;
    }
    if (!svg_path.empty() &&
        !export_file(svg_path, [&](std::ostream& out) { check::write_svg(out, result->document); })) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, svg_path.c_str());
        status = status_usage;
    }
    diagnostics.finish();
    if (!html_path.empty()) {
        const auto page = check::viewer_data(*result, name, problem_lines, diagnostics.count());
        if (page.positions.empty() ||
            !export_file(html_path, [&](std::ostream& out) { check::view::write_html(out, page); })) {
            std::fprintf(stderr, "%s: cannot write %s%s\n", program, html_path.c_str(),
                         page.positions.empty() ? ": no mass has a known position" : "");
            status = status_usage;
        }
    }
    check::write_summary(stdout, result->document, result->surface, name, diagnostics.count());
    // A summary that did not reach its reader is no success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(errno));
        return status_usage;
    }
    return status;
}
