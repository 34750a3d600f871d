/*
 * Recursive descent that turns the lexer's tokens into a flat node array and types it in the same
 * pass. Control runs from parse() through sum(), product() and unary() to primary(), which calls
 * sum() again inside brackets. Operands are added before the node that uses them, so links are
 * indices pointing backwards in the array. A syntax error goes through fail(), which sets failed_
 * and unwinds the recursion with -1, while a type error is reported and parsing goes on. parse()
 * sets up the state the helpers share.
 */
#include "check/expression_parser.hpp"

namespace check {

// Type errors leave failed_ unset, so true means that the syntax held, not that the types did.
bool ExpressionParser::parse(Expr& out, bool allow_this)
{
    out.nodes.clear();
    out.line = lex_.peek().line;
    expr_ = &out;
    allow_this_ = allow_this;
    failed_ = false;
    // Error returns in unary() leave depth_ raised; the reset keeps that from counting against the
    // next expression.
    depth_ = 0;
    std::int32_t root = sum();
    if (failed_ || root < 0) {
        // Nodes built before the error are dropped, so a failed parse does not hand back part of a
        // tree.
        out.nodes.clear();
        return false;
    }
    if (root != out.root()) {
        // The root must be the last node; it is by construction, but a
        // copy keeps the invariant obvious to the evaluator.
        Node n = out.nodes[static_cast<std::size_t>(root)];
        out.nodes.push_back(n);
    }
    return true;
}

// Reports the first syntax error of an expression and swallows later ones. The returned -1 doubles
// as the index of no node, which type_of() reads as Type::error.
std::int32_t ExpressionParser::fail(std::uint32_t line, const std::string& message)
{
    if (!failed_) {
        diag_.error(line, message);
    }
    failed_ = true;
    return -1;
}

// Leaves failed_ alone, unlike fail(): the syntax is intact, so parsing can go on and find further
// mistakes.
void ExpressionParser::type_error(std::uint32_t line, const std::string& message)
{
    diag_.error(line, message);
}

bool ExpressionParser::expect(Tok kind, const char* what)
{
    const Token& t = lex_.peek();
    if (!t.is(kind)) {
        fail(t.line, std::string("expected ") + what + ", found " + describe(t));
        return false;
    }
    lex_.advance();
    return true;
}

// Hands out an index because it stays valid when the vector grows, where a pointer to a node would
// not. An expression may have exactly max_nodes nodes; the next one fails at its own line.
std::int32_t ExpressionParser::add(Node n)
{
    if (expr_->nodes.size() >= max_nodes) {
        return fail(n.line, "expression is too long");
    }
    expr_->nodes.push_back(n);
    return static_cast<std::int32_t>(expr_->nodes.size()) - 1;
}

std::int32_t ExpressionParser::binary(NodeKind kind, std::int32_t a, std::int32_t b, std::uint32_t line)
{
    Node n;
    n.kind = kind;
    n.line = line;
    n.a = a;
    n.b = b;
    Type ta = type_of(a), tb = type_of(b);
    Type result = Type::error;
    // An operand already in error gives error without another message. In true + 1 + 2 the first
    // addition is reported, and the second then stays silent.
    if (ta == Type::error || tb == Type::error) {
        result = Type::error;
    } else if (ta == Type::truth || tb == Type::truth) {
        type_error(line, "a truth value cannot take part in arithmetic");
    } else {
        switch (kind) {
        case NodeKind::add:
        case NodeKind::subtract:
            // A real and a vector together are accepted and left opaque.
            result = ta == Type::real && tb == Type::real ? Type::real : Type::vector;
            break;
        case NodeKind::multiply:
            result = ta == Type::vector && tb == Type::vector ? Type::real
                     : ta == Type::real && tb == Type::real   ? Type::real
                                                              : Type::vector;
            break;
        case NodeKind::divide:
            if (tb == Type::vector) {
                type_error(line, "cannot divide by a vector");
            } else {
                // The divisor is a real here, so the dividend sets the type: a vector over 2 is a
                // vector, 3 / 2 a real.
                result = ta;
            }
            break;
        case NodeKind::cross:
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
    n.type = result;
    return add(n);
}

// Folding each operand into left groups the operators to the left. 1 - 2 - 3 stores 1 and 2, their
// difference at index 2, then 3, and at index 4 the outer subtraction with a = 2 and b = 3.
std::int32_t ExpressionParser::sum()
{
    std::int32_t left = product();
    while (!failed_) {
        const Token& t = lex_.peek();
        NodeKind kind;
        if (t.is(Tok::plus)) {
            kind = NodeKind::add;
        } else if (t.is(Tok::minus)) {
            kind = NodeKind::subtract;
        } else {
            break;
        }
        // Copied before advance(), because t refers to a slot of the lexer's ring that later
        // scanning overwrites.
        std::uint32_t line = t.line;
        lex_.advance();
        std::int32_t right = product();
        if (failed_) {
            return -1;
        }
        left = binary(kind, left, right, line);
    }
    return failed_ ? -1 : left;
}

std::int32_t ExpressionParser::product()
{
    std::int32_t left = unary();
    while (!failed_) {
        const Token& t = lex_.peek();
        NodeKind kind;
        if (t.is(Tok::star)) {
            kind = NodeKind::multiply;
        } else if (t.is(Tok::slash)) {
            kind = NodeKind::divide;
        } else if (t.is_word("x")) {
            // The cross operator arrives as an ordinary word. It is not confused with a component,
            // since unary() has already consumed the x of a selector along with its dot.
            kind = NodeKind::cross;
        } else {
            break;
        }
        std::uint32_t line = t.line;
        lex_.advance();
        std::int32_t right = unary();
        if (failed_) {
            return -1;
        }
        left = binary(kind, left, right, line);
    }
    return failed_ ? -1 : left;
}

// The operand of a minus comes from a recursive call that takes the selectors too, so -v.x negates
// the component, while -v * w multiplies the negated v.
std::int32_t ExpressionParser::unary()
{
    const Token& t = lex_.peek();
    // Nested brackets and repeated minuses all pass through here, so one counter bounds the
    // recursion and with it the stack. A number inside 149 pairs of parentheses reaches depth 150
    // and is accepted; one more pair fails.
    if (++depth_ > max_depth) {
        return fail(t.line, "expression is nested too deeply");
    }
    std::int32_t result;
    if (t.is(Tok::minus)) {
        std::uint32_t line = t.line;
        lex_.advance();
        std::int32_t a = unary();
        if (failed_) {
            return -1;
        }
        Node n;
        n.kind = NodeKind::negate;
        n.line = line;
        n.a = a;
        Type ta = type_of(a);
        if (ta == Type::truth) {
            type_error(line, "a truth value cannot be negated");
        } else {
            n.type = ta;
        }
        result = add(n);
    } else {
        result = primary();
        // Selectors chain in the grammar but not in the types: v.x is a real, so v.x.y parses and
        // gets a type error.
        while (!failed_ && lex_.peek().is(Tok::dot)) {
            std::uint32_t line = lex_.peek().line;
            lex_.advance();
            const Token& sel = lex_.peek();
            int component = sel.is_word("x") ? 0 : sel.is_word("y") ? 1 : sel.is_word("z") ? 2 : -1;
            if (component < 0) {
                return fail(sel.line, "expected x, y or z after '.', found " + describe(sel));
            }
            lex_.advance();
            Node n;
            n.kind = NodeKind::select;
            n.line = line;
            n.a = result;
            n.component = static_cast<std::uint8_t>(component);
            Type ta = type_of(result);
            if (ta == Type::vector) {
                n.type = Type::real;
            } else if (ta != Type::error) {
                type_error(line, std::string("a component is selected from ") + type_name(ta) + ", not from a vector");
            }
            result = add(n);
        }
    }
    --depth_;
    return failed_ ? -1 : result;
}

std::int32_t ExpressionParser::quoted_ref(Kind kind, NodeKind node_kind, Type type, std::uint32_t line)
{
    if (!expect(Tok::lbrace, "'{'")) {
        return -1;
    }
    const Token& name = lex_.peek();
    Node n;
    n.kind = node_kind;
    n.type = type;
    n.line = line;
    if (name.is(Tok::string)) {
        // The resolver hears of the name before the closing brace is checked, so it may be told of
        // a name in an expression that then fails. The call precedes advance() because name refers
        // to the lexer's ring.
        n.ref = resolver_.resolve(kind, name.text, name.line);
        lex_.advance();
    } else if (kind == Kind::object && name.is_word("this")) {
        if (!allow_this_) {
            return fail(name.line, "object{this} is used outside an object block");
        }
        n.ref = no_ref;
        lex_.advance();
    } else {
        return fail(name.line, "expected a quoted name, found " + describe(name));
    }
    if (!expect(Tok::rbrace, "'}'")) {
        return -1;
    }
    return add(n);
}

std::int32_t ExpressionParser::primary()
{
    const Token& t = lex_.peek();
    const std::uint32_t line = t.line;
    switch (t.kind) {
    case Tok::number: {
        Node n;
        n.kind = NodeKind::number;
        n.type = Type::real;
        n.line = line;
        n.number = t.number;
        lex_.advance();
        return add(n);
    }
    case Tok::lparen: {
        lex_.advance();
        std::int32_t inner = sum();
        if (failed_ || !expect(Tok::rparen, "')'")) {
            return -1;
        }
        return inner;
    }
    // The same token opens and closes a length, and its position decides which: a bar where a
    // value is due opens one, a bar after a complete value ends the inner sum(). So |v| * |w|
    // reads as two lengths.
    case Tok::bar: {
        lex_.advance();
        std::int32_t inner = sum();
        if (failed_ || !expect(Tok::bar, "'|' closing the length")) {
            return -1;
        }
        Node n;
        n.kind = NodeKind::length;
        n.line = line;
        n.a = inner;
        Type ta = type_of(inner);
        if (ta == Type::truth) {
            type_error(line, "a truth value has no length");
        } else if (ta != Type::error) {
            n.type = Type::real;
        }
        return add(n);
    }
    case Tok::word:
        break;
    default:
        return fail(line, "expected a value, found " + describe(t));
    }
    if (t.is_word("true") || t.is_word("false")) {
        Node n;
        n.kind = NodeKind::truth;
        n.type = Type::truth;
        n.line = line;
        n.number = t.text == "true" ? 1.0 : 0.0;
        lex_.advance();
        return add(n);
    }
    if (t.is_word("vector")) {
        lex_.advance();
        if (!expect(Tok::lbrace, "'{' after vector")) {
            return -1;
        }
        std::int32_t parts[3];
        for (int i = 0; i < 3; ++i) {
            parts[i] = sum();
            if (failed_) {
                return -1;
            }
            if (!expect(i < 2 ? Tok::comma : Tok::rbrace,
                        i < 2 ? "',' between vector components" : "'}' after three components")) {
                return -1;
            }
        }
        Node n;
        n.kind = NodeKind::vector_literal;
        n.line = line;
        n.a = parts[0];
        n.b = parts[1];
        n.c = parts[2];
        n.type = Type::vector;
        // The loop does not stop at the first bad component, so each gets its own message; one
        // already in error adds none.
        for (std::int32_t p : parts) {
            Type tp = type_of(p);
            if (tp == Type::error) {
                n.type = Type::error;
            } else if (tp != Type::real) {
                type_error(line, std::string("a vector component must be a real, not ") + type_name(tp));
                n.type = Type::error;
            }
        }
        return add(n);
    }
    if (t.is_word("constant")) {
        lex_.advance();
        const Token& k = lex_.peek();
        if (k.is_word("vector")) {
            lex_.advance();
            return quoted_ref(Kind::constant_vector, NodeKind::constant_vector, Type::vector, line);
        }
        if (k.is_word("real")) {
            lex_.advance();
            return quoted_ref(Kind::constant_real, NodeKind::constant_real, Type::real, line);
        }
        return fail(k.line, "expected vector or real after constant, found " + describe(k));
    }
    if (t.is_word("object")) {
        lex_.advance();
        // Only the reference gets a node, typed as a vector from the start; .position is required
        // but merely consumed.
        std::int32_t ref = quoted_ref(Kind::object, NodeKind::object_position, Type::vector, line);
        if (ref < 0) {
            return -1;
        }
        if (!expect(Tok::dot, "'.position' after an object")) {
            return -1;
        }
        const Token& f = lex_.peek();
        if (!f.is_word("position")) {
            return fail(f.line, "expected position after object{...}., found " + describe(f));
        }
        lex_.advance();
        return ref;
    }
    if (t.is_word("template")) {
        lex_.advance();
        const Token& k = lex_.peek();
        if (!k.is_word("object")) {
            return fail(k.line, "expected object after template, found " + describe(k));
        }
        lex_.advance();
        std::int32_t ref = quoted_ref(Kind::template_object, NodeKind::template_field, Type::real, line);
        if (ref < 0) {
            return -1;
        }
        if (!expect(Tok::dot, "'.' and a field after a template")) {
            return -1;
        }
        // The place in this list is what component stores, so damp is 2 and tolerance 4.
        // Reordering the names changes what the trees mean, and the loop bound must follow the
        // length.
        static const char* const fields[] = {"mass", "radius", "damp", "k", "tolerance"};
        const Token& f = lex_.peek();
        for (std::uint8_t i = 0; i < 5; ++i) {
            if (f.is_word(fields[i])) {
                // The node was added before its field was known, so the field is filled in through
                // the index.
                expr_->nodes[static_cast<std::size_t>(ref)].component = i;
                lex_.advance();
                return ref;
            }
        }
        return fail(f.line, "expected a template field (mass, radius, damp, k, tolerance), found " + describe(f));
    }
    return fail(line, "expected a value, found " + describe(t));
}

}  // namespace check
