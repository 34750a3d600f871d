/*
 * Computes values by walking expression trees, working out operands before their operator. A
 * reference in a tree leads to the cell of a constant, position or template field, whose kept
 * expression is walked in turn and whose settled value is stored for later references. Each result
 * carries a state that operators pass on, so arithmetic is done only on known operands. After
 * set_final(), an unresolved reference yields failed instead of pending.
 */
#include "check/evaluate.hpp"

#include <cmath>
#include <string>

namespace check {

namespace {

// Definitions referring to definitions may chain; past this depth the chain
// is reported instead of followed, so the stack stays bounded.
constexpr int max_depth = 200;

// A real sits in x with y and z zero, so reals and vectors can share the same arithmetic and the
// same finite() test.
Value known_real(double x)
{
    return {State::known, Type::real, {x, 0.0, 0.0}};
}

bool finite(const Value& v)
{
    return std::isfinite(v.v.x) && std::isfinite(v.v.y) && std::isfinite(v.v.z);
}

// The weakest state of two operands: failed, then pending, then opaque.
State combine(State a, State b)
{
    if (a == State::failed || b == State::failed) {
        return State::failed;
    }
    if (a == State::pending || b == State::pending) {
        return State::pending;
    }
    if (a == State::opaque || b == State::opaque) {
        return State::opaque;
    }
    return State::known;
}

}  // namespace

Value Evaluator::evaluate(const Expr& expr, std::uint32_t self)
{
    if (expr.nodes.empty() || expr.type() == Type::error) {
        return {};
    }
    return node(expr, expr.root(), self);
}

Value Evaluator::cell(Cell& c, const NameTable& table, std::uint32_t id, std::uint32_t line, std::uint32_t self,
                      const char* what)
{
    if (c.done) {
        return c.value;
    }
    // With A defined by B and B by A, evaluating A enters B, which comes back here while A is
    // still marked. The report carries the line of the reference that closes the loop.
    if (c.evaluating) {
        diag_.error(line, std::string(what) + " " + quoted(table.name(id)) + " is used in its own definition");
        return {};
    }
    // The answer is not stored in the cell, so a name defined later in the document can still be
    // evaluated then.
    if (!table.defined(id) || c.deferred < 0) {
        return {final_ ? State::failed : State::pending, Type::error, {}};
    }
    // Depth counts nested cells, not the nodes within one expression.
    if (depth_ >= max_depth) {
        diag_.error(line, "definitions refer to one another too deeply");
        return {};
    }
    ++depth_;
    c.evaluating = true;
    // Only constants keep their expression from the start; the other cells
    // get one when their first evaluation was pending.
    const Deferred& d = doc_.deferred[static_cast<std::size_t>(c.deferred)];
    // `d` refers into doc_.deferred, so nothing called from here may add to that vector.
    Value v = node(d.expr, d.expr.root(), self);
    if (d.expr.type() != d.expected) {
        v = {};
    }
    // No return stands between setting the mark and clearing it. Otherwise a later reference would
    // be reported as a loop, and the depth would creep up.
    c.evaluating = false;
    --depth_;
    // A pending value is not final: the cell stays open and is evaluated again at the next
    // reference.
    if (v.state != State::pending) {
        c.value = v;
        c.done = true;
    }
    return v;
}

Value Evaluator::constant(Kind kind, std::uint32_t id, std::uint32_t line)
{
    Cell& c = kind == Kind::constant_vector ? doc_.vector_constants[id] : doc_.real_constants[id];
    // A constant belongs to no object, so object{this} inside it has nothing to stand for.
    return cell(c, doc_.table(kind), id, line, no_ref, kind_name(kind));
}

Value Evaluator::position(std::uint32_t object, std::uint32_t line)
{
    Cell& c = doc_.positions[object];
    if (!c.done && !c.evaluating && c.deferred < 0) {
        // Defined objects without a kept expression are done when read; this
        // one is not read yet.
        return {final_ ? State::failed : State::pending, Type::error, {}};
    }
    // The object is passed as its own `self`, so object{this} in its kept position expression
    // comes back to this cell and is reported as a loop.
    return cell(c, doc_.table(Kind::object), object, line, object, "the position of object");
}

Value Evaluator::template_field(std::uint32_t templ, std::uint8_t field, std::uint32_t line)
{
    static const char* const names[] = {"mass", "radius", "damp", "k", "tolerance"};
    Cell& c = doc_.template_fields[templ][field];
    const NameTable& t = doc_.table(Kind::template_object);
    if (t.defined(templ) && !c.done && c.deferred < 0 && !c.evaluating) {
        diag_.error(line, "template object " + quoted(t.name(templ)) + " gives no " + names[field % 5]);
        // Marking the cell done makes the missing field reported once; later references take the
        // stored value silently.
        c.done = true;
        return {};
    }
    return cell(c, doc_.table(Kind::template_object), templ, line, no_ref, "template object");
}

Value Evaluator::node(const Expr& expr, std::int32_t index, std::uint32_t self)
{
    const Node& n = expr.nodes[static_cast<std::size_t>(index)];
    auto operand = [&](std::int32_t i) { return node(expr, i, self); };
    switch (n.kind) {
    case NodeKind::number:
        return known_real(n.number);
    case NodeKind::truth:
        return {State::known, Type::truth, {n.number, 0.0, 0.0}};
    case NodeKind::vector_literal: {
        Value a = operand(n.a), b = operand(n.b), c = operand(n.c);
        // The components are copied whatever their state, so they mean something only if the
        // combined state is known.
        State s = combine(combine(a.state, b.state), c.state);
        return {s, Type::vector, {a.v.x, b.v.x, c.v.x}};
    }
    case NodeKind::constant_vector:
        return constant(Kind::constant_vector, n.ref, n.line);
    case NodeKind::constant_real:
        return constant(Kind::constant_real, n.ref, n.line);
    case NodeKind::object_position: {
        // A node without a reference is object{this}.
        std::uint32_t target = n.ref == no_ref ? self : n.ref;
        if (target == no_ref) {
            return {};
        }
        return position(target, n.line);
    }
    case NodeKind::template_field:
        return template_field(n.ref, n.component, n.line);
    default:
        break;
    }
    if (n.type == Type::error) {
        return {};
    }
    Value a = operand(n.a);
    Value b;
    if (n.b >= 0) {
        b = operand(n.b);
    } else {
        b.state = State::known;
    }
    Value r;
    r.type = n.type;
    r.state = combine(a.state, b.state);
    // Both operands have been evaluated by now, so problems in either are reported even if the
    // other is not known.
    if (r.state != State::known) {
        return r;
    }
    const Type ta = expr.nodes[static_cast<std::size_t>(n.a)].type;
    const Type tb = n.b >= 0 ? expr.nodes[static_cast<std::size_t>(n.b)].type : Type::error;
    switch (n.kind) {
    case NodeKind::negate:
        r.v = -1.0 * a.v;
        break;
    case NodeKind::add:
    case NodeKind::subtract:
        if (ta != tb) {
            // A real added to a vector: well typed for the simulator, whose
            // meaning this program does not guess.
            r.state = State::opaque;
            return r;
        }
        r.v = n.kind == NodeKind::add ? a.v + b.v : a.v - b.v;
        break;
    case NodeKind::multiply:
        // Two vectors give their dot product: (1,2,3) and (4,5,6) give 32. With one vector, the
        // real in the other operand's x scales it.
        if (ta == Type::vector && tb == Type::vector) {
            r.v = {dot(a.v, b.v), 0.0, 0.0};
        } else if (ta == Type::vector) {
            r.v = b.v.x * a.v;
        } else if (tb == Type::vector) {
            r.v = a.v.x * b.v;
        } else {
            r.v = {a.v.x * b.v.x, 0.0, 0.0};
        }
        break;
    case NodeKind::divide:
        // The divisor is read as a real, from x alone. A real dividend keeps zero in y and z, as 0
        // divided by a nonzero number is 0.
        if (b.v.x == 0.0) {
            diag_.error(n.line, "division by zero");
            return {};
        }
        r.v = {a.v.x / b.v.x, a.v.y / b.v.x, a.v.z / b.v.x};
        break;
    case NodeKind::cross:
        r.v = cross(a.v, b.v);
        break;
    case NodeKind::length:
        r.v = {ta == Type::vector ? std::sqrt(dot(a.v, a.v)) : std::fabs(a.v.x), 0.0, 0.0};
        break;
    case NodeKind::select:
        r.v = {n.component == 0 ? a.v.x : n.component == 1 ? a.v.y : a.v.z, 0.0, 0.0};
        break;
    default:
        return {};
    }
    // Finite operands can still overflow, as 1e200 times 1e200 does; stopping here keeps
    // infinities and NaN out of further arithmetic.
    if (!finite(r)) {
        diag_.error(n.line, "value is too large to represent");
        return {};
    }
    return r;
}

}  // namespace check
