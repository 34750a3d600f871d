#pragma once

#include "check/diagnostics.hpp"
#include "check/document.hpp"
#include "check/evaluate.hpp"

namespace check {

// The checks that need the whole document: evaluates what had to wait,
// reports the references that never found their definition, and checks the
// basis of every ellipsoid (its axes independent, its unit vectors
// orthonormal and right-handed).
void finish_document(Document& document, Evaluator& evaluator, Diagnostics& diagnostics);

}  // namespace check
