#include "check/read/expression_parser.hpp"

namespace check {

Id ExpressionParser::resolve(Kind kind, std::string_view name, Line line)
{
    const Id id = model_.intern(kind, name);
    if (!model_.names[kind].defined(id)) {
        model_.pending.push_back({kind, id, line});
    }
    return id;
}

bool ExpressionParser::parse(Program& out, bool allow_this)
{
    out.code.clear();
    out.line = tokens_.peek().line;
    out_ = &out;
    allow_this_ = allow_this;
    failed_ = false;
    depth_ = 0;
    sum();
    if (failed_) {
        out.code.clear();
        return false;
    }
    return true;
}

Type ExpressionParser::fail(Line line, const std::string& message)
{
    if (!failed_) {
        diag_.error(line, message);
    }
    failed_ = true;
    return Type::error;
}

bool ExpressionParser::expect(Tok kind, const char* what)
{
    const Token& t = tokens_.peek();
    if (!t.is(kind)) {
        fail(t.line, std::string("expected ") + what + ", found " + describe(t));
        return false;
    }
    tokens_.advance();
    return true;
}

Type ExpressionParser::emit(Op op, Type type, Line line)
{
    if (out_->code.size() >= max_code) {
        return fail(line, "expression is too long");
    }
    Instr& i = out_->code.emplace_back();
    i.op = op;
    i.type = type;
    i.line_offset = line - out_->line;
    return type;
}

Type ExpressionParser::binary(Op op, Type ta, Type tb, Line line)
{
    Type result = Type::error;
    if (ta == Type::error || tb == Type::error) {
        result = Type::error;
    } else if (ta == Type::truth || tb == Type::truth) {
        type_error(line, "a truth value cannot take part in arithmetic");
    } else {
        switch (op) {
        case Op::add:
        case Op::subtract:
            // A real and a vector together are accepted and left opaque.
            result = ta == Type::real && tb == Type::real ? Type::real : Type::vector;
            break;
        case Op::multiply:
            result = (ta == Type::vector) == (tb == Type::vector) ? Type::real : Type::vector;
            break;
        case Op::divide:
            if (tb == Type::vector) {
                type_error(line, "cannot divide by a vector");
            } else {
                result = ta;
            }
            break;
        case Op::cross:
            if (ta != Type::vector || tb != Type::vector) {
                type_error(line, std::string("the cross product x needs two vectors, found ") + type_name(ta) +
                                     " and " + type_name(tb));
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
    if (++depth_ > max_depth) {
        return fail(t.line, "expression is nested too deeply");
    }
    Type result;
    if (t.is(Tok::minus)) {
        const Line line = t.line;
        tokens_.advance();
        const Type a = unary();
        if (failed_) {
            return Type::error;
        }
        Type type = Type::error;
        if (a == Type::truth) {
            type_error(line, "a truth value cannot be negated");
        } else {
            type = a;
        }
        result = emit(Op::negate, type, line);
    } else {
        result = primary();
        while (!failed_ && tokens_.peek().is(Tok::dot)) {
            const Line line = tokens_.peek().line;
            tokens_.advance();
            const Token& sel = tokens_.peek();
            const int component = sel.is(Word::x) ? 0 : sel.is(Word::y) ? 1 : sel.is(Word::z) ? 2 : -1;
            if (component < 0) {
                return fail(sel.line, "expected x, y or z after '.', found " + describe(sel));
            }
            tokens_.advance();
            Type type = Type::error;
            if (result == Type::vector) {
                type = Type::real;
            } else if (result != Type::error) {
                type_error(
                    line, std::string("a component is selected from ") + type_name(result) + ", not from a vector");
            }
            result = emit(Op::select, type, line);
            out_->code.back().component = static_cast<std::uint8_t>(component);
        }
    }
    --depth_;
    return failed_ ? Type::error : result;
}

Type ExpressionParser::quoted_ref(Kind kind, Op op, Type type, Line line)
{
    if (!expect(Tok::lbrace, "'{'")) {
        return Type::error;
    }
    const Token& name = tokens_.peek();
    Id ref = no_id;
    if (name.is(Tok::string)) {
        ref = resolve(kind, name.view(), name.line);
        tokens_.advance();
    } else if (kind == Kind::object && name.is(Word::this_)) {
        if (!allow_this_) {
            return fail(name.line, "object{this} is used outside an object block");
        }
        tokens_.advance();
    } else {
        return fail(name.line, "expected a quoted name, found " + describe(name));
    }
    if (!expect(Tok::rbrace, "'}'")) {
        return Type::error;
    }
    emit(op, type, line);
    out_->code.back().ref = ref;
    return failed_ ? Type::error : type;
}

Type ExpressionParser::primary()
{
    const Token& t = tokens_.peek();
    const Line line = t.line;
    switch (t.kind) {
    case Tok::number: {
        const double number = t.number;
        tokens_.advance();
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
    case Tok::bar: {
        tokens_.advance();
        const Type inner = sum();
        if (failed_ || !expect(Tok::bar, "'|' closing the length")) {
            return Type::error;
        }
        Type type = Type::error;
        if (inner == Type::truth) {
            type_error(line, "a truth value has no length");
        } else if (inner != Type::error) {
            type = Type::real;
        }
        return emit(Op::length, type, line);
    }
    case Tok::word:
        break;
    default:
        return fail(line, "expected a value, found " + describe(t));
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
                type_error(line, std::string("a vector component must be a real, not ") + type_name(part));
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
        return fail(k.line, "expected vector or real after constant, found " + describe(k));
    }
    case Word::object: {
        tokens_.advance();
        const Type type = quoted_ref(Kind::object, Op::position, Type::vector, line);
        if (failed_ || !expect(Tok::dot, "'.position' after an object")) {
            return Type::error;
        }
        const Token& f = tokens_.peek();
        if (!f.is(Word::position)) {
            return fail(f.line, "expected position after object{...}., found " + describe(f));
        }
        tokens_.advance();
        return type;
    }
    case Word::template_: {
        tokens_.advance();
        const Token& k = tokens_.peek();
        if (!k.is(Word::object)) {
            return fail(k.line, "expected object after template, found " + describe(k));
        }
        tokens_.advance();
        const Type type = quoted_ref(Kind::template_object, Op::template_field, Type::real, line);
        if (failed_ || !expect(Tok::dot, "'.' and a field after a template")) {
            return Type::error;
        }
        const Token& f = tokens_.peek();
        for (int i = 0; i < template_field_count; ++i) {
            if (f.is(template_field_word[static_cast<std::size_t>(i)])) {
                out_->code.back().component = static_cast<std::uint8_t>(i);
                tokens_.advance();
                return type;
            }
        }
        return fail(f.line, "expected a template field (mass, radius, damp, k, tolerance), found " + describe(f));
    }
    default:
        break;
    }
    return fail(line, "expected a value, found " + describe(t));
}

}  // namespace check
