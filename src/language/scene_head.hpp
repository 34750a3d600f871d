#pragma once

#include <string_view>

namespace language {

// Whether the first bytes of a file are those of a scene document: after
// a UTF-8 byte order mark, blanks, line ends and comments, a setting or
// the first word of a block's head, standing as a word of its own. First bytes that hold nothing but
// blanks and comments, and do not end there, count as a document too.
bool begins_as_scene_document(std::string_view head, bool whole_file);

}  // namespace language
