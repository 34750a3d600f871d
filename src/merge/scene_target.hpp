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

// What a file holds where a scene is to be written: whether it is a scene
// document (by its first bytes: an empty file, or one of other text, is
// none), and then the bodies it defines. Only a document is read whole.
struct SceneThere {
    bool document = false;
    std::vector<std::string> bodies;
};
SceneThere scene_there(const std::string& path);

// Whether the file there is a scene document, by its first bytes alone.
bool holds_scene_document(const std::string& path);

// Why a scene of `bodies` must not replace the scene document `there` at
// `path`, or an empty text. A document that defines the same bodies (an
// earlier output of the same command, before its documents changed) is
// replaced; a scene document of other bodies is refused: it is someone's
// document, not an earlier output. `option` is how the command line gave
// the file ("-o"), `writer` what writes the scene ("this merge writes").
std::string other_scene_refusal(const std::string& option, const std::string& path, const SceneThere& there,
                                const std::vector<std::string>& bodies, const std::string& writer);

}  // namespace merge
