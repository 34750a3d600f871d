#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/model/language.hpp"
#include "check/model/names.hpp"

namespace merge {

// Where a name is defined: which document, and its line.
struct DefinitionPlace {
    std::uint32_t document = 0;
    check::Line line = 0;
};

// The names the documents define, each kind apart, with the place of the
// first definition. The texts are kept once, in large blocks.
class DefinedNames {
public:
    // Records a definition. When another document defined the same name of
    // the same kind before, gives that place; a name a document defines
    // twice is the checker's to report.
    std::optional<DefinitionPlace> define(check::Kind kind, std::string_view name, DefinitionPlace place);

private:
    std::string_view keep(std::string_view name);

    std::array<std::unordered_map<std::string_view, DefinitionPlace>, check::kind_count> places_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_left_ = 0;
    char* block_next_ = nullptr;
};

}  // namespace merge
