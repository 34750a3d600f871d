#pragma once

// What the benchmarks that measure a generated body share: the document
// the generator writes, and the checker's reading of it.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "language/source.hpp"

namespace bench {

// The document `program` writes for a stacks x slices body "b".
inline std::string generated(const std::string& program, int stacks, int slices)
{
    const std::string command = "'" + program + "' " + std::to_string(stacks) + " " + std::to_string(slices) + " b";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    std::vector<char> buffer(1 << 20);
    for (std::size_t got; pipe && (got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) {
        text.append(buffer.data(), got);
    }
    return text;
}

// The checker's result for `text`, its diagnostics thrown away.
inline std::unique_ptr<check::CheckResult> checked(const std::string& text)
{
    check::MemorySource source(text);
    std::FILE* sink = std::tmpfile();
    check::Diagnostics diagnostics("doc", sink, 100);
    auto result = check::check_document(source, diagnostics);
    std::fclose(sink);
    return result;
}

}  // namespace bench
