#pragma once

#include <string>
#include <vector>

#include "language/source.hpp"

namespace merge {

// The bodies a scene document defines: the names of its object templates,
// sorted, each once.
std::vector<std::string> document_bodies(language::Source& source);

// The same for the file open as `fd`, read from its start whatever its
// offset.
std::vector<std::string> file_bodies(int fd);

// Why a scene of `bodies` must not replace the file at `path`, or an
// empty text. A file that holds no scene document (by its first bytes),
// an empty one and one that defines the same bodies (an earlier output of
// the same command, before its documents changed) are replaced; a scene
// document of other bodies is refused: it is someone's document, not an
// earlier output. `option` is how the command line gave the file ("-o"),
// `writer` what writes the scene ("this merge writes").
std::string other_scene_there(const std::string& option, const std::string& path,
                              const std::vector<std::string>& bodies, const std::string& writer);

}  // namespace merge
