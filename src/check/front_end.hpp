#pragma once

// The checker reads documents with the shared front end, and speaks its
// words (Kind, Word, Diagnostics, names and tokens) as its own.
namespace language {
}
namespace check {
using namespace language;
}  // namespace check
