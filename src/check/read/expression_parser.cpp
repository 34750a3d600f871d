/*
 * Turns the tokens of one expression into a flat program in postfix order, typing each instruction
 * as it is emitted: 8 - 3 - 2 becomes 8, 3, subtract, 2, subtract. parse() resets the shared state
 * and enters at sum(), which descends through product() and unary() to primary(), each level
 * binding tighter; primary() returns to sum() for what stands in parentheses, bars or a vector.
 * References are noted in the model as they are met. A syntax error stops the descent through
 * failed_, whereas a type error gives Type::error and reading goes on.
 */
#include "check/read/expression_parser.hpp"

#include <cmath>

namespace check {

// Gives a name its id whether or not its definition has come yet. What is noted here stays in the
// model even if the rest of the expression fails, since parse() clears only the code.
Id ExpressionParser::resolve(Kind kind, std::string_view name, Line line)
{
    const Id id = model_.intern(kind, name);
    model_.note_reference(kind, id);
    model_.note_constant_use(kind, id, line);
    // Each use ahead of the definition adds its own entry with its own line: three early uses give
    // three entries.
    if (!model_.names[kind].defined(id)) {
        model_.pending.push_back({kind, id, line});
    }
    return id;
}

// On false, `out` holds no code. On true the last instruction carries the type of the whole
// expression. Reading stops at the first token that cannot continue the expression and leaves it
// in the stream, so the caller must check what follows.
bool ExpressionParser::parse(Program& out, bool allow_this)
{
    out.code.clear();
    // Set before anything is emitted, because emit() measures each instruction's line from it.
    out.line = tokens_.peek().line;
    out_ = &out;
    allow_this_ = allow_this;
    failed_ = false;
    unreadable_ = false;
    depth_ = 0;
    sum();
    if (failed_ || unreadable_) {
        out.code.clear();
        return false;
    }
    return true;
}

// A token that does not match is reported and left unread.
bool ExpressionParser::expect(Tok kind, const char* what)
{
    const Token& t = tokens_.peek();
    if (!t.is(kind)) {
        fail<Diag::expected>(t.line, what, describe(t));
        return false;
    }
    tokens_.advance();
    return true;
}

Type ExpressionParser::emit(Op op, Type type, Line line)
{
    // When the limit is hit nothing is appended, so a caller that then fills in code.back() writes
    // to an older instruction. That does no harm, as the failure makes parse() discard the code.
    if (out_->code.size() >= max_code) {
        return fail<Diag::expression_too_long>(line);
    }
    Instr& i = out_->code.emplace_back();
    i.op = op;
    i.type = type;
    i.line_offset = line - out_->line;
    return type;
}

// Types an operator from its two operands, already emitted, and appends it. An ill-typed operation
// is emitted too, with Type::error, so that reading can go on.
Type ExpressionParser::binary(Op op, Type ta, Type tb, Line line)
{
    Type result = Type::error;
    // The operand's own error has been reported; passing it on silently avoids a second message.
    if (ta == Type::error || tb == Type::error) {
        result = Type::error;
    } else if (ta == Type::truth || tb == Type::truth) {
        type_error<Diag::truth_in_arithmetic>(line);
    } else {
        switch (op) {
        case Op::add:
        case Op::subtract:
            // A real and a vector together are accepted and left opaque.
            result = ta == Type::real && tb == Type::real ? Type::real : Type::vector;
            break;
        case Op::multiply:
            // Two reals or two vectors give a real, the latter as a dot product does; one of each
            // gives a vector.
            result = (ta == Type::vector) == (tb == Type::vector) ? Type::real : Type::vector;
            break;
        case Op::divide:
            if (tb == Type::vector) {
                type_error<Diag::divide_by_vector>(line);
            } else {
                // The divisor is a real here, so a vector stays a vector and a real a real.
                result = ta;
            }
            break;
        case Op::cross:
            if (ta != Type::vector || tb != Type::vector) {
                type_error<Diag::cross_needs_vectors>(line, type_name(ta), type_name(tb));
            } else {
                result = Type::vector;
            }
            break;
        default:
            break;
        }
    }
    return emit(op, result, line);
}

// Folding each new operand into `left` makes the operators group from the left: 8 - 3 - 2 is (8 -
// 3) - 2 = 3.
Type ExpressionParser::sum()
{
    Type left = product();
    while (!failed_) {
        const Token& t = tokens_.peek();
        Op op;
        if (t.is(Tok::plus)) {
            op = Op::add;
        } else if (t.is(Tok::minus)) {
            op = Op::subtract;
        } else {
            break;
        }
        // A problem with the operation is reported at the operator's line, taken before the stream
        // moves on.
        const Line line = t.line;
        tokens_.advance();
        const Type right = product();
        if (failed_) {
            return Type::error;
        }
        left = binary(op, left, right, line);
    }
    return left;
}

Type ExpressionParser::product()
{
    Type left = unary();
    while (!failed_) {
        const Token& t = tokens_.peek();
        Op op;
        if (t.is(Tok::star)) {
            op = Op::multiply;
        } else if (t.is(Tok::slash)) {
            op = Op::divide;
        } else if (t.is(Word::x)) {
            // The word x means a cross product only after a complete operand. As a component it
            // follows a dot, and unary() has already consumed it there.
            op = Op::cross;
        } else {
            break;
        }
        const Line line = t.line;
        tokens_.advance();
        const Type right = unary();
        if (failed_) {
            return Type::error;
        }
        left = binary(op, left, right, line);
    }
    return left;
}

Type ExpressionParser::unary()
{
    const Token& t = tokens_.peek();
    // Parentheses, bars, vector components and repeated minus signs all come back through here, so
    // this count bounds the recursion. A long flat sum does not add up, since each operand gives
    // its level back. The early returns skip that, but they follow a failure and parse() resets
    // the count.
    if (++depth_ > max_depth) {
        return fail<Diag::nested_too_deeply>(t.line);
    }
    Type result;
    if (t.is(Tok::minus)) {
        const Line line = t.line;
        tokens_.advance();
        // The operand is read with its selectors, so -v.x negates the component, and -a * b is
        // (-a) * b.
        const Type a = unary();
        if (failed_) {
            return Type::error;
        }
        Type type = Type::error;
        if (a == Type::truth) {
            type_error<Diag::truth_negated>(line);
        } else {
            type = a;
        }
        result = emit(Op::negate, type, line);
    } else {
        result = primary();
        // Selecting from a vector leaves a real, so a second selector, as in v.x.y, is reported as
        // a component of a non-vector.
        while (!failed_ && tokens_.peek().is(Tok::dot)) {
            const Line line = tokens_.peek().line;
            tokens_.advance();
            const Token& sel = tokens_.peek();
            const int component = sel.is(Word::x) ? 0 : sel.is(Word::y) ? 1 : sel.is(Word::z) ? 2 : -1;
            if (component < 0) {
                return fail<Diag::expected_component>(sel.line, describe(sel));
            }
            tokens_.advance();
            Type type = Type::error;
            if (result == Type::vector) {
                type = Type::real;
            } else if (result != Type::error) {
                type_error<Diag::component_of_non_vector>(line, type_name(result));
            }
            result = emit(Op::select, type, line);
            out_->code.back().component = static_cast<std::uint8_t>(component);
        }
    }
    --depth_;
    return failed_ ? Type::error : result;
}

namespace {

// The fields of an object template, as a message lists them.
std::string template_field_list()
{
    // Built from the same table that primary() matches against, so the message lists just the
    // fields that are accepted.
    std::string list;
    for (const Word w : template_field_word) {
        list += (list.empty() ? "" : ", ") + std::string(text_of(w));
    }
    return list;
}

}  // namespace

// Reads the braces and the name after a reference's leading words and emits the instruction that
// reads it. The caller consumes what follows, such as a field, and may still fill in that
// instruction.
Type ExpressionParser::quoted_ref(Kind kind, Op op, Type type, Line line)
{
    if (!expect(Tok::lbrace, "'{'")) {
        return Type::error;
    }
    const Token& name = tokens_.peek();
    // Stays no_id for object{this}, whose object is supplied only when the program is settled.
    Id ref = no_id;
    if (name.is(Tok::string)) {
        ref = resolve(kind, name.view(), name.line);
        tokens_.advance();
    } else if (kind == Kind::object && name.is(Word::this_)) {
        if (!allow_this_) {
            return fail<Diag::this_outside_object>(name.line);
        }
        tokens_.advance();
    } else {
        return fail<Diag::expected_quoted_name>(name.line, describe(name));
    }
    if (!expect(Tok::rbrace, "'}'")) {
        return Type::error;
    }
    emit(op, type, line);
    out_->code.back().ref = ref;
    return failed_ ? Type::error : type;
}

// Reads one operand, without sign or selectors. On success the code ends with the instruction that
// yields it; parentheses add none of their own.
Type ExpressionParser::primary()
{
    const Token& t = tokens_.peek();
    const Line line = t.line;
    switch (t.kind) {
    case Tok::number: {
        const double number = t.number;
        tokens_.advance();
        // A number the lexer could not read (and has said why) is read past
        // like any other, so that the rest of its expression is taken as
        // written; the expression then has no value.
        unreadable_ = unreadable_ || std::isnan(number);
        const Type type = emit(Op::number, Type::real, line);
        out_->code.back().number = number;
        return type;
    }
    case Tok::lparen: {
        tokens_.advance();
        const Type inner = sum();
        if (failed_ || !expect(Tok::rparen, "')'")) {
            return Type::error;
        }
        return inner;
    }
    // The same token opens and closes a length. Where an operand is due it opens one; after an
    // operand it is no operator, so sum() stops there and the length closes. Thus | |a| - 1 |
    // nests without parentheses.
    case Tok::bar: {
        tokens_.advance();
        const Type inner = sum();
        if (failed_ || !expect(Tok::bar, "'|' closing the length")) {
            return Type::error;
        }
        Type type = Type::error;
        if (inner == Type::truth) {
            type_error<Diag::truth_has_no_length>(line);
        } else if (inner != Type::error) {
            type = Type::real;
        }
        return emit(Op::length, type, line);
    }
    case Tok::word:
        break;
    default:
        return fail<Diag::expected_value>(line, describe(t));
    }
    switch (t.word) {
    case Word::true_:
    case Word::false_: {
        const bool value = t.word == Word::true_;
        tokens_.advance();
        emit(Op::truth, Type::truth, line);
        out_->code.back().number = value ? 1.0 : 0.0;
        return Type::truth;
    }
    case Word::vector: {
        tokens_.advance();
        if (!expect(Tok::lbrace, "'{' after vector")) {
            return Type::error;
        }
        // One ill-typed component makes the whole literal Type::error, but the others are still
        // read and checked. vector{1, 2 + 1, 0} emits 1, 2, 1, add, 0 and then the literal.
        Type type = Type::vector;
        for (int i = 0; i < 3; ++i) {
            const Type part = sum();
            if (failed_) {
                return Type::error;
            }
            if (!expect(i < 2 ? Tok::comma : Tok::rbrace,
                        i < 2 ? "',' between vector components" : "'}' after three components")) {
                return Type::error;
            }
            if (part == Type::error) {
                type = Type::error;
            } else if (part != Type::real) {
                type_error<Diag::vector_component_not_real>(line, type_name(part));
                type = Type::error;
            }
        }
        return emit(Op::vector_literal, type, line);
    }
    case Word::constant: {
        tokens_.advance();
        const Token& k = tokens_.peek();
        if (k.is(Word::vector)) {
            tokens_.advance();
            return quoted_ref(Kind::constant_vector, Op::constant_vector, Type::vector, line);
        }
        if (k.is(Word::real)) {
            tokens_.advance();
            return quoted_ref(Kind::constant_real, Op::constant_real, Type::real, line);
        }
        return fail<Diag::expected_constant_kind>(k.line, describe(k));
    }
    case Word::object: {
        tokens_.advance();
        // The position instruction is emitted before ".position" is read; that word is required
        // but adds no code. A further .x is left to unary().
        const Type type = quoted_ref(Kind::object, Op::position, Type::vector, line);
        if (failed_ || !expect(Tok::dot, "'.position' after an object")) {
            return Type::error;
        }
        const Token& f = tokens_.peek();
        if (!f.is(Word::position)) {
            return fail<Diag::expected_position>(f.line, describe(f));
        }
        tokens_.advance();
        return type;
    }
    case Word::template_: {
        tokens_.advance();
        const Token& k = tokens_.peek();
        if (!k.is(Word::object)) {
            return fail<Diag::expected_template_object>(k.line, describe(k));
        }
        tokens_.advance();
        const Type type = quoted_ref(Kind::template_object, Op::template_field, Type::real, line);
        if (failed_ || !expect(Tok::dot, "'.' and a field after a template")) {
            return Type::error;
        }
        const Token& f = tokens_.peek();
        for (int i = 0; i < template_field_count; ++i) {
            if (f.is(template_field_word[static_cast<std::size_t>(i)])) {
                // Nothing has been emitted since quoted_ref(), so this is still its instruction,
                // now given its field.
                Instr& use = out_->code.back();
                use.component = static_cast<std::uint8_t>(i);
                if (use.ref != no_id) {
                    FieldUse& uses = model_.object_templates[use.ref].uses[static_cast<std::size_t>(i)];
                    uses.first = uses.count++ == 0 ? line : uses.first;
                }
                tokens_.advance();
                return type;
            }
        }
        return fail<Diag::expected_template_field>(f.line, template_field_list(), describe(f));
    }
    default:
        break;
    }
    return fail<Diag::expected_value>(line, describe(t));
}

}  // namespace check
