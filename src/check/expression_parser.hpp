#pragma once

#include <cstdint>
#include <string>

#include "check/diagnostics.hpp"
#include "check/document.hpp"
#include "check/expression.hpp"
#include "check/lexer.hpp"

namespace check {

// Told of every name an expression refers to; gives back its id.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual std::uint32_t resolve(Kind kind, std::string_view name, std::uint32_t line) = 0;
};

// Parses one expression of the document's vocabulary into a flat tree and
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
// value. The parse stops before the first token that cannot continue the
// expression, which the caller checks.
class ExpressionParser {
public:
    static constexpr int max_depth = 150;
    static constexpr std::size_t max_nodes = 100000;

    ExpressionParser(Lexer& lexer, Diagnostics& diagnostics, RefResolver& resolver)
        : lex_(lexer), diag_(diagnostics), resolver_(resolver)
    {
    }

    // Returns false after reporting a syntax error. `allow_this` tells
    // whether object{this} may appear (inside an object block only).
    bool parse(Expr& out, bool allow_this);

private:
    std::int32_t sum();
    std::int32_t product();
    std::int32_t unary();
    std::int32_t primary();
    std::int32_t quoted_ref(Kind kind, NodeKind node_kind, Type type, std::uint32_t line);
    std::int32_t add(Node n);
    std::int32_t binary(NodeKind kind, std::int32_t a, std::int32_t b, std::uint32_t line);
    bool expect(Tok kind, const char* what);
    std::int32_t fail(std::uint32_t line, const std::string& message);
    Type type_of(std::int32_t i) const { return i < 0 ? Type::error : expr_->nodes[static_cast<std::size_t>(i)].type; }
    void type_error(std::uint32_t line, const std::string& message);

    Lexer& lex_;
    Diagnostics& diag_;
    RefResolver& resolver_;
    Expr* expr_ = nullptr;
    bool allow_this_ = false;
    bool failed_ = false;
    int depth_ = 0;
};

}  // namespace check
