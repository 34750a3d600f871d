#pragma once

#include "check/checker.hpp"
#include "check/export/html_export.hpp"
#include "check/front_end.hpp"
#include "check/report.hpp"
#include "language/diagnostics.hpp"
#include "language/names.hpp"

namespace check {

// What the interactive page shows of a checked document: the masses whose
// positions are known, the triangles and springs between them, the
// problems that `diagnostics` kept as records (keep_records) with the
// element each is about, and the report's figures: its summary as
// write_summary prints it, and each body's radius. The list of problems is
// the terminal's: the lines within the limit and the count of those beyond
// it; every kept record flags its element.
view::ViewerData viewer_data(const CheckResult& result, const Diagnostics& diagnostics, const Report& report);

// A spring's kind, from the generated parts of the names of its two ends
// (objects of one body): nodes "P i_j" and "P i_k" of one stack make a
// ring spring, "P i_j" and "P k_j" of one slice run across the stacks,
// two nodes that differ in both are a diagonal, a node and "P center" the
// centre's and a node and "P end1" or "P end2" a pole's. Any other pair
// is `other`.
view::SpringKind spring_kind(const NameTable& objects, Id a, Id b);

}  // namespace check
