#pragma once

#include "check/model/language.hpp"
#include "check/read/token_stream.hpp"

namespace check {

// The schema of the block whose head and '{' start at the current token,
// for a block standing at `place`, or null. object{"a"}.position,
// object{this}, connection{ object{...} } and vertex{"a"} are references,
// not heads.
const BlockSchema* block_head(TokenStream& tokens, Place place);

}  // namespace check
