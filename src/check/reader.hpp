#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostics.hpp"
#include "check/document.hpp"
#include "check/evaluate.hpp"
#include "check/expression_parser.hpp"
#include "check/lexer.hpp"

namespace check {

// Reads a scene document block by block, in one pass over its tokens, into
// a Document. Syntax, names and the checks that need only one block are
// done here; per-mass and per-spring expressions are evaluated as soon as
// what they refer to has been read, so only their values are kept.
class Reader final : private RefResolver {
public:
    Reader(ByteSource& source, Document& document, Diagnostics& diagnostics, Evaluator& evaluator);

    // Reads to the end of the input.
    void read();

    bool read_failed() const { return lex_.read_failed(); }

private:
    struct Block;

    std::uint32_t resolve(Kind kind, std::string_view name, std::uint32_t line) override;

    void top_level_block(const std::string& head, std::uint32_t line);
    void setting(const std::string& key, std::uint32_t line);
    void camera_block(std::uint32_t line);

    // Reads the fields of a block whose '{' has been taken, calling
    // `field(key, line)` with the lexer at the field's value; the callback
    // parses the value and leaves the lexer before the closing '}'.
    // Returns false when the block was not closed.
    template <typename Field, typename Nested>
    bool body(const char* kind, std::uint32_t head_line, bool in_camera, Field field, Nested nested);

    bool at_top_level_head();
    bool at_nested_head();
    std::string take_head();
    void skip_value();
    void skip_group();

    bool name_value(std::string& out);
    bool expression_value(Expr& out, bool allow_this);
    bool expect(Tok kind, const char* what);

    // Field handlers for the block kinds.
    void constant_block(Kind kind, std::uint32_t line);
    void template_object_block(std::uint32_t line);
    void template_connection_block(std::uint32_t line);
    void object_block(std::uint32_t line);
    void connection_block(std::uint32_t line);
    void template_triangle_block(std::uint32_t line);
    void variable_vector_block(std::uint32_t line);
    void vertex_block(std::uint32_t line);
    void triangle_block(std::uint32_t line);

    // Records the lines of the block just read, from its head to the brace
    // that closed it (into unkept_span_ when the document keeps none).
    BlockSpan& span(BlockSpan::Of of, std::uint32_t head_line);
    // Defines a name of its kind, reporting a duplicate; returns its id.
    std::uint32_t define(Kind kind, std::string_view name, std::uint32_t line);
    // Keeps a value for the end of the document, or checks its type now.
    std::int32_t keep(Deferred::Target target, std::uint32_t id, std::uint8_t field, Type expected, Expr&& expr);
    bool check_type(const Expr& expr, Type expected, const char* what);
    // The name field of a block, as read.
    struct BlockName {
        std::string text;
        std::uint32_t line = 0;
        bool read = false;  // the field was there and held a name
    };
    bool name_field(BlockName& name, std::uint32_t line);
    // Defines the block's name, or reports that the block has none; the
    // name's id, or no_ref.
    std::uint32_t define_block(Kind kind, const BlockName& name, std::uint32_t head_line);
    // The template field of an object or connection: the name of the
    // template it is made from, resolved like any reference.
    bool template_reference(Kind kind, std::uint32_t line);
    // A field holding a value of the given type (a template's value or an
    // override of it): read, typed, and kept for the end of the document
    // when it names something not yet defined.
    bool typed_value_field(std::string_view key, Type type, Expr& expr);

    Lexer lex_;
    Document& doc_;
    Diagnostics& diag_;
    Evaluator& eval_;
    ExpressionParser parser_;
    bool lost_ = false;              // after an error at top level, until the next block
    std::uint32_t closed_line_ = 0;  // of the '}' that closed the last block body() read
    BlockSpan unkept_span_;
    Expr scratch_[3];
    std::vector<std::uint32_t> named_objects_;  // reused by the blocks that list the objects an expression names
};

}  // namespace check
