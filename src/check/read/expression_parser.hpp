#pragma once

#include <cstdint>
#include <string>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/model/program.hpp"
#include "language/diagnostics.hpp"
#include "language/token_stream.hpp"

namespace check {

// Parses one expression of the document's vocabulary into postfix code and
// types it on the way:
//   sum     := product (('+' | '-') product)*
//   product := unary (('*' | '/' | 'x') unary)*
//   unary   := '-' unary | primary ('.' ('x' | 'y' | 'z'))*
//   primary := number | true | false | '(' sum ')' | '|' sum '|'
//            | vector '{' sum ',' sum ',' sum '}'
//            | constant (vector | real) '{' name '}'
//            | object '{' (name | this) '}' '.' position
//            | template object '{' name '}' '.' (mass | radius | damp | k | tolerance)
// * between two vectors is the dot product, between a real and a vector
// the scaling; x is the cross product; | | is the length or the absolute
// value. Chains are read in loops; only brackets and signs nest, up to
// max_depth. The parse stops before the first token that cannot continue
// the expression, which the caller checks.
class ExpressionParser {
public:
    static constexpr int max_depth = 150;
    static constexpr std::size_t max_code = 1000000;

    ExpressionParser(TokenStream& tokens, Diagnostics& diagnostics, Model& model)
        : tokens_(tokens), diag_(diagnostics), model_(model)
    {
    }

    // Returns false after reporting a syntax error. `allow_this` tells
    // whether object{this} may appear (inside an object block only).
    bool parse(Program& out, bool allow_this);

    // Resolves a reference to a name of `kind`, remembering it when the name
    // is not defined yet.
    Id resolve(Kind kind, std::string_view name, Line line);

private:
    Type sum();
    Type product();
    Type unary();
    Type primary();
    Type quoted_ref(Kind kind, Op op, Type type, Line line);
    Type emit(Op op, Type type, Line line);
    Type binary(Op op, Type a, Type b, Line line);
    bool expect(Tok kind, const char* what);
    // Reports a problem that ends the parse: only the first is reported.
    template <Diag id, typename... Values>
    Type fail(Line line, const Values&... values)
    {
        if (!failed_) {
            diag_.report<id>(line, values...);
        }
        failed_ = true;
        return Type::error;
    }
    // Reports an ill-typed part; the parse goes on.
    template <Diag id, typename... Values>
    void type_error(Line line, const Values&... values)
    {
        diag_.report<id>(line, values...);
    }

    TokenStream& tokens_;
    Diagnostics& diag_;
    Model& model_;
    Program* out_ = nullptr;
    bool allow_this_ = false;
    bool failed_ = false;
    bool unreadable_ = false;  // a number of it could not be read
    int depth_ = 0;
};

}  // namespace check
