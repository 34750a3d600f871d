#pragma once

#include <cstdint>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/value.hpp"
#include "language/names.hpp"

namespace check {

// The operations of an expression, in postfix order: operands first, each
// operation taking its operands from the top of a value stack. A chain of
// any length is evaluated with no recursion.
enum class Op : std::uint8_t {
    number,           // pushes `number`
    truth,            // pushes `number` != 0
    vector_literal,   // three reals -> a vector
    constant_vector,  // pushes constant vector `ref`
    constant_real,
    position,        // pushes the position of object `ref`, or of the object itself when ref is no_id
    template_field,  // pushes field `component` of template object `ref`
    negate,
    add,
    subtract,
    multiply,
    divide,
    cross,
    length,  // | a |
    select,  // component 0..2 of a vector
};

struct Instr {
    Op op = Op::number;
    Type type = Type::error;     // of the value it leaves
    std::uint8_t component = 0;  // select: 0 x, 1 y, 2 z; template_field: the field
    Line line_offset = 0;        // from the expression's first line
    union {
        double number;
        Id ref;
    };
    Instr() : number(0.0) {}
    bool is_ref() const
    {
        return op == Op::constant_vector || op == Op::constant_real || op == Op::position || op == Op::template_field;
    }
};

struct Program {
    std::vector<Instr> code;
    Line line = 0;
    Type type() const { return code.empty() ? Type::error : code.back().type; }
    Line line_of(const Instr& instr) const { return line + instr.line_offset; }
};

}  // namespace check
