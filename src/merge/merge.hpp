#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace merge {

inline constexpr int status_merged = 0;
inline constexpr int status_refused = 1;  // names defined twice, settings that disagree, a document without a body
inline constexpr int status_failure = 2;  // a document that cannot be read, an output that cannot be written

// Merges the documents ("-" for standard input) into one scene written to
// the file `output` (whole or not at all), or to standard output when it is
// empty; or refuses them with diagnostics on `errors` and writes nothing.
// Every refusal is decided before the first byte of the scene. Gives the
// exit status.
int merge_documents(const std::vector<std::string>& paths, const std::string& output, std::FILE* errors,
                    const char* program);

}  // namespace merge
