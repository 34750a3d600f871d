#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/diagnostics.hpp"
#include "check/export/html_export.hpp"

namespace check {

// What the interactive page shows of a document checked with its view
// records kept (check_document's keep_view_records): the masses whose
// positions are known, the triangles and springs between them, the
// problems collected from `diagnostics` (each tied to the mass, spring,
// triangle or constant whose block holds its line) and the summary as
// write_summary prints it. No positions: nothing to show.
view::ViewerData viewer_data(const CheckResult& result, const std::string& document_name,
                             const std::vector<DiagnosticLine>& diagnostics, std::uint64_t problems);

// A spring's kind, from the name the generator gives it: "P i_j->i_k"
// joins a ring, "P i_j->k_j" runs across the rings, "P i_j->k_l" (both
// differ) is a diagonal, "P i_j->center" holds the centre and
// "P i_j->end1" or "->end2" a pole. Any other name is `other`.
view::SpringKind spring_kind(std::string_view name);

}  // namespace check
