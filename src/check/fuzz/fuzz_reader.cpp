// libFuzzer entry point: any bytes as a scene document, through the reader,
// every check, the summary (as text and as JSON) and every export.
// The document is read three ways that must agree: token by token on the
// calling thread (the reference), then with the generated blocks taken
// whole, on one to four lexing workers and in pieces small enough that a
// small input has several (both chosen from the input's size), once with
// the triangles' records kept and once with the triangles checked as they
// arrive. A difference in the diagnostics, the drawings or the report's
// figures is a crash.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "check/checker.hpp"
#include "check/export/html_export.hpp"
#include "check/export/json_summary.hpp"
#include "check/export/obj_export.hpp"
#include "check/export/summary.hpp"
#include "check/export/svg_export.hpp"
#include "check/export/viewer_adapter.hpp"

namespace {

// Piece sizes: the reader's own, and sizes that cut lines and blocks of a
// small document at many places; never more than some 16 pieces, so that
// a large input is not handed over byte by byte.
constexpr std::array<std::size_t, 4> piece_sizes{check::TokenStream::default_piece_bytes, 61, 1024, 16384};

struct Checked {
    std::string diagnostics;
    std::string drawings;  // with the triangles' records kept
    std::string report;    // the JSON of the report, every figure of it
};

Checked checked(std::string_view text, const check::CheckOptions& options, bool write_summaries)
{
    check::MemorySource source(text);
    check::Diagnostics diagnostics("<fuzz>", nullptr);
    diagnostics.keep_records();
    const auto result = check::check_document(source, diagnostics, options);
    diagnostics.finish();
    Checked c;
    std::ostringstream told;
    for (const language::DiagnosticRecord& r : diagnostics.records()) {
        told << r.text << ' ' << static_cast<int>(r.subject.kind) << ' ' << r.subject.index << '\n';
    }
    told << diagnostics.count() << ' ' << diagnostics.warnings() << '\n';
    c.diagnostics = told.str();
    if (options.keep_triangles) {
        std::ostringstream drawn;
        check::write_obj(drawn, result->model);
        check::write_svg(drawn, result->model);
        c.drawings = drawn.str();
    }
    const check::Report report =
        check::make_report(*result, diagnostics, "<fuzz>", check::judge(*result, diagnostics, (text.size() & 1) != 0));
    c.report = check::json_summary(report);
    if (write_summaries) {
        static std::FILE* const nowhere = std::fopen("/dev/null", "w");
        if (nowhere != nullptr) {
            check::write_summary(nowhere, report);
        }
        std::ostringstream page;
        check::view::write_html(page, check::viewer_data(*result, diagnostics, report));
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Checked tokens = checked(text, {.workers = 1, .whole_blocks = false}, false);
    const check::CheckOptions fast{.workers = static_cast<unsigned>(1 + (size >> 2) % 4),
                                   .whole_blocks = true,
                                   .keep_triangles = true,
                                   .piece_bytes = std::max(piece_sizes[size % piece_sizes.size()], size / 16)};
    const Checked whole = checked(text, fast, true);
    check::CheckOptions arriving_options = fast;
    arriving_options.keep_triangles = false;
    const Checked arriving = checked(text, arriving_options, false);
    if (whole.diagnostics != tokens.diagnostics || whole.drawings != tokens.drawings ||
        arriving.diagnostics != tokens.diagnostics || whole.report != tokens.report ||
        arriving.report != tokens.report) {
        __builtin_trap();
    }
    return 0;
}
