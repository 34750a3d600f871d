#include "check/checker.hpp"

#include "check/checks.hpp"
#include "check/evaluate.hpp"
#include "check/reader.hpp"

namespace check {

std::unique_ptr<CheckResult> check_document(ByteSource& source, Diagnostics& diagnostics, bool keep_view_records)
{
    auto result = std::make_unique<CheckResult>();
    result->document.keep_view_records = keep_view_records;
    Evaluator evaluator(result->document, diagnostics);
    {
        Reader reader(source, result->document, diagnostics, evaluator);
        reader.read();
        result->read_failed = reader.read_failed();
    }
    finish_document(result->document, evaluator, diagnostics);
    result->surface = check_surface(result->document, diagnostics);
    return result;
}

}  // namespace check
