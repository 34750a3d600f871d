#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/names.hpp"
#include "language/vocabulary.hpp"

namespace merge {

// The names one document defines, in order, gathered while the document
// is laid out on a thread of its own and compared with the earlier
// documents' afterwards. Each is kept as the bytes it shares with the name
// before it, the bytes that differ and the step from that name's line:
// a body's names differ in their last few characters, so a name takes a
// few bytes rather than its text and a record.
class DefinitionList {
public:
    void add(language::Kind kind, std::string_view name, language::Line line);

    // Calls visit(kind, name, line) for each name in the order added.
    template <typename Visit>
    void for_each(Visit visit) const
    {
        std::string name;
        language::Line line = 0;
        for (std::size_t at = 0; at < bytes_.size();) {
            const auto kind = static_cast<language::Kind>(bytes_[at++]);
            const std::uint64_t shared = number_at(at), added = number_at(at);
            line += static_cast<language::Line>(signed_of(number_at(at)));
            name.resize(shared);
            name.append(bytes_.data() + at, added);
            at += added;
            visit(kind, std::string_view(name), line);
        }
    }

private:
    void put_number(std::uint64_t n);
    std::uint64_t number_at(std::size_t& at) const;
    // A signed step as an unsigned number and back: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
    static std::uint64_t unsigned_of(std::int64_t n)
    {
        return (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63);
    }
    static std::int64_t signed_of(std::uint64_t n)
    {
        return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
    }

    std::vector<char> bytes_;
    std::string last_name_;
    language::Line last_line_ = 0;
};

}  // namespace merge
