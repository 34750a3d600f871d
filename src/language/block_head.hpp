#pragma once

#include "language/token_stream.hpp"
#include "language/vocabulary.hpp"

namespace language {

// The schema of the block whose head and '{' start at the current token,
// for a block standing at `place`, or null. object{"a"}.position,
// object{this}, connection{ object{...} } and vertex{"a"} are references,
// not heads.
const BlockSchema* block_head(TokenStream& tokens, Place place);

}  // namespace language
