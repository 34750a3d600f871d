#pragma once

#include <cstdint>

#include "check/diagnostics.hpp"
#include "check/document.hpp"
#include "check/expression.hpp"

namespace check {

// Evaluates expressions against the document read so far. While reading,
// a reference to something not yet defined makes the result pending; in
// the final pass, after the whole document, such a reference fails (it is
// reported as unresolved elsewhere) and the kept definitions are
// evaluated on demand.
class Evaluator {
public:
    Evaluator(Document& document, Diagnostics& diagnostics) : doc_(document), diag_(diagnostics) {}

    void set_final() { final_ = true; }

    // `self` is the object that object{this} stands for, or no_ref.
    Value evaluate(const Expr& expr, std::uint32_t self = no_ref);

    // The value of a lazily evaluated cell (constant, position, template
    // field); `line` is where it is referred to.
    Value constant(Kind kind, std::uint32_t id, std::uint32_t line);
    Value position(std::uint32_t object, std::uint32_t line);
    Value template_field(std::uint32_t templ, std::uint8_t field, std::uint32_t line);

private:
    Value node(const Expr& expr, std::int32_t index, std::uint32_t self);
    Value cell(Cell& cell, const NameTable& table, std::uint32_t id, std::uint32_t line, std::uint32_t self,
               const char* what);

    Document& doc_;
    Diagnostics& diag_;
    bool final_ = false;
    int depth_ = 0;
};

}  // namespace check
