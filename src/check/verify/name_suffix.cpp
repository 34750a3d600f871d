/*
 * Collects, in one pass over the ids, what stands before a given suffix in each defined name; a
 * name equal to the suffix gives an empty prefix.
 */
#include "check/verify/name_suffix.hpp"

namespace check {

std::vector<std::string> defined_prefixes(const NameTable& table, std::string_view suffix)
{
    std::vector<std::string> prefixes;
    for (Id id = 0; id < table.size(); ++id) {
        if (!table.defined(id)) {
            continue;
        }
        std::string name = table.name(id);
        if (std::string_view(name).ends_with(suffix)) {
            name.resize(name.size() - suffix.size());
            prefixes.push_back(std::move(name));
        }
    }
    return prefixes;
}

}  // namespace check
