/*
 * Settles the values of a document's definitions, in whatever order they refer to one another. An
 * expression whose references are all settled is evaluated and stored at once; any other is parked
 * under the key of its first missing reference. Storing a value that has a key wakes the
 * expressions parked under it, through a queue rather than recursion. A last walk at the end of
 * the document settles what is still parked, reporting circular definitions and failing references
 * to names never defined. Results go into the model, where later expressions read them.
 */
#include "check/model/settle.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "check/model/value_rules.hpp"

namespace check {

namespace {

// Keys of the cells a value can wait for: a tag, a slot and an id.
enum Tag : std::uint64_t {
    // Tags start at 1 so that no real key is 0, the value key_of() gives for what nothing can wait
    // for.
    vector_constant_tag = 1,
    real_constant_tag,
    template_field_tag,
    position_tag,
    spring_field_tag
};

// The tag takes the top byte, the slot the bits from 40 up and the id those below. Slot 2 of
// template 5 gives 3 << 56 | 2 << 40 | 5, which is 0x0300020000000005.
std::uint64_t make_key(std::uint64_t tag, std::uint64_t slot, Id id)
{
    return (tag << 56) | (slot << 40) | id;
}
std::uint64_t tag_of(std::uint64_t key)
{
    return key >> 56;
}
// The cast keeps bits 40 to 47 and drops the tag above them, so a slot must stay below 256 to be
// read back.
std::uint8_t slot_of(std::uint64_t key)
{
    return static_cast<std::uint8_t>(key >> 40);
}
Id id_of(std::uint64_t key)
{
    return static_cast<Id>(key);
}

// A real lives in x with y and z at 0, so finite() and the steps that work on all three components
// serve reals and vectors alike.
Value known_real(double x)
{
    return {State::known, Type::real, {x, 0.0, 0.0}};
}

// The text of an object template's field by its slot.
const char* template_field_text(std::uint8_t slot)
{
    return text_of(template_field_word[slot % template_field_count]).data();
}

bool finite(const Value& v)
{
    return std::isfinite(v.v.x) && std::isfinite(v.v.y) && std::isfinite(v.v.z);
}

// The weakest state of two operands: failed, then opaque.
State combine(State a, State b)
{
    if (a == State::failed || b == State::failed) {
        return State::failed;
    }
    if (a == State::opaque || b == State::opaque) {
        return State::opaque;
    }
    return State::known;
}

}  // namespace

// Settings, the camera, velocities, lengths and the fields an object or connection gives for
// itself get 0: no instruction refers to them, so storing one has nobody to wake.
std::uint64_t Settler::key_of(const Target& target)
{
    switch (target.to) {
    case Target::To::constant:
        return make_key(target.kind == Kind::constant_vector ? vector_constant_tag : real_constant_tag, 0, target.id);
    case Target::To::template_field:
        return make_key(template_field_tag, target.slot, target.id);
    case Target::To::spring_field:
        return make_key(spring_field_tag, target.slot, target.id);
    case Target::To::position:
        return make_key(position_tag, 0, target.id);
    default:
        return 0;
    }
}

// Must build the same key as the overload for targets, since an expression parked under this key
// is woken by the other.
std::uint64_t Settler::key_of(const Instr& instr, Id self) const
{
    switch (instr.op) {
    case Op::constant_vector:
        return make_key(vector_constant_tag, 0, instr.ref);
    case Op::constant_real:
        return make_key(real_constant_tag, 0, instr.ref);
    case Op::template_field:
        return make_key(template_field_tag, instr.component, instr.ref);
    case Op::position: {
        const Id object = instr.ref == no_id ? self : instr.ref;
        return object == no_id ? 0 : make_key(position_tag, 0, object);
    }
    default:
        return 0;
    }
}

// Gives a cell or a mass, not both; with neither, the reference evaluates as failed. The ids index
// the model's records directly, so these must already have grown to hold them.
Settler::Slot Settler::read_slot(const Instr& instr, Id self) const
{
    switch (instr.op) {
    case Op::constant_vector:
        return {&model_.vector_constants[instr.ref], nullptr};
    case Op::constant_real:
        return {&model_.real_constants[instr.ref], nullptr};
    case Op::template_field:
        return {&model_.object_templates[instr.ref].field[instr.component], nullptr};
    case Op::position: {
        const Id object = instr.ref == no_id ? self : instr.ref;
        return {nullptr, object == no_id ? nullptr : &model_.masses[object]};
    }
    default:
        return {};
    }
}

// Null for a position, a velocity or a length: store() keeps those outside the cells.
Cell* Settler::cell_of(const Target& target)
{
    switch (target.to) {
    case Target::To::constant:
        return model_.cell(target.kind, target.id);
    case Target::To::template_field:
        return &model_.object_templates[target.id].field[target.slot];
    case Target::To::spring_field:
        return &model_.connection_templates[target.id].field[target.slot];
    // For own fields the id is the index of the record in own_objects or own_springs, not the
    // object's id or the spring's ordinal.
    case Target::To::object_field:
        return &model_.own_objects[target.id].field[target.slot];
    case Target::To::connection_field:
        return &model_.own_springs[target.id].field[target.slot];
    case Target::To::setting:
        // With no_id the target is the setting's first value; otherwise the id counts through its
        // repeats.
        return target.id == no_id ? &model_.settings.value[target.slot]
                                  : &model_.settings.repeated[target.slot][target.id];
    case Target::To::camera:
        switch (static_cast<CameraSlot>(target.slot)) {
        case CameraSlot::mount:
            return &model_.camera.mount;
        case CameraSlot::lookat:
            return &model_.camera.lookat;
        default:
            // The window's two sizes take slots window and window + 1.
            return target.slot <= 1 ? &model_.camera.window[target.slot] : nullptr;
        }
    default:
        return nullptr;
    }
}

const char* Settler::what_of(std::uint64_t key, std::string& name) const
{
    const Id id = id_of(key);
    switch (tag_of(key)) {
    case vector_constant_tag:
        name = model_.names[Kind::constant_vector].name(id);
        return "constant vector";
    case real_constant_tag:
        name = model_.names[Kind::constant_real].name(id);
        return "constant real";
    case template_field_tag:
        name = model_.names[Kind::template_object].name(id);
        return template_field_text(slot_of(key));
    // Position keys end here. Spring field keys do not, as no instruction refers to one and so
    // none is found missing.
    default:
        name = model_.names[Kind::object].name(id);
        return "the position of object";
    }
}

// Gives 0 when nothing is left to wait for. It stops at the first unsettled reference, so in x = y
// + x with y unsettled it gives y and does not see x; finish() reports that case later.
std::uint64_t Settler::first_unsettled(const Program& program, Id self, std::uint64_t own_key, Line& own_line)
{
    for (const Instr& instr : program.code) {
        if (!instr.is_ref()) {
            continue;
        }
        const Slot slot = read_slot(instr, self);
        if (slot.none() || slot.settled()) {
            continue;
        }
        const std::uint64_t key = key_of(instr, self);
        if (key == own_key) {
            own_line = program.line_of(instr);
            return own_key;
        }
        return key;
    }
    return 0;
}

namespace {

// What is used in its own definition, as its message names it.
std::string own_definition_subject(const char* what, std::uint64_t key)
{
    if (tag_of(key) == template_field_tag) {
        return std::string("the ") + what + " field of template object";
    }
    return what;
}

}  // namespace

// Either stores a value now or parks the expression. Parking swaps the code out, so the caller's
// program is then left empty.
void Settler::settle(const Target& target, Program& program, Id self)
{
    if (program.type() == Type::error) {
        settle_failed(target, program.line);
        return;
    }
    const std::uint64_t own = key_of(target);
    Line own_line = 0;
    // A target without a key passes all ones, which no reference's key equals, so it is never
    // taken for naming itself.
    const std::uint64_t missing = first_unsettled(program, self, own == 0 ? ~std::uint64_t{0} : own, own_line);
    if (missing != 0 && missing == own) {
        std::string name;
        const char* what = what_of(own, name);
        diag_.report<Diag::used_in_own_definition>(own_line, own_definition_subject(what, own), quoted(name));
        settle_failed(target, program.line);
        return;
    }
    if (missing != 0) {
        wait(target, program, self, missing);
        return;
    }
    store(target, evaluate(program, self), program.line);
}

void Settler::settle_failed(const Target& target, Line line)
{
    store(target, Value{}, line);
}

void Settler::wait(const Target& target, Program& program, Id self, std::uint64_t key)
{
    std::uint32_t index;
    // Reusing the slots run_woken() frees makes waiting_ grow with the number parked at one time,
    // not with the total ever parked.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(waiting_.size());
        waiting_.emplace_back();
    }
    Waiting& w = waiting_[index];
    w.target = target;
    w.program.code.swap(program.code);
    w.program.line = program.line;
    w.self = self;
    w.active = true;
    waiters_[key].push_back(index);
    // Lets finish() go from a missing key to the expression that defines it. A later parked
    // definition of the same key replaces the earlier one here.
    if (const std::uint64_t own = key_of(target); own != 0) {
        producer_[own] = index;
    }
}

void Settler::store(const Target& target, Value value, Line line)
{
    switch (target.to) {
    case Target::To::position:
        if (value.state == State::opaque) {
            diag_.report<Diag::position_without_place>(
                {SubjectKind::mass, target.id}, line, quoted(model_.names[Kind::object].name(target.id)));
            value.state = State::failed;
        }
        break;
    case Target::To::length: {
        // A known length of 0 or less is reported and counted neither in the statistics nor as
        // unknown. If it belongs to a listed spring, its entry still gets NaN: -2 is recorded as
        // NaN, 2.5 as 2.5.
        const bool positive = value.state == State::known && value.v.x > 0.0;
        if (value.state == State::known) {
            if (!positive) {
                diag_.report<Diag::rest_length_not_positive>(line);
            } else {
                model_.lengths.add(value.v.x);
            }
        } else {
            ++model_.lengths.unknown;
        }
        if (target.id != no_id) {
            model_.rest_lengths.push_back({target.id, positive ? value.v.x : std::numeric_limits<double>::quiet_NaN()});
        }
        return;
    }
    default:
        break;
    }
    apply_value_rules(model_, diag_, target, value, line);
    // A velocity has no cell, so a zero or failed one leaves no trace here, and a velocity of
    // either kind returns below without waking anything.
    if (target.to == Target::To::velocity && value.state == State::known &&
        (value.v.x != 0.0 || value.v.y != 0.0 || value.v.z != 0.0)) {
        model_.velocities[target.id] = value.v;
    }
    if (target.to == Target::To::position) {
        Mass& mass = model_.masses[target.id];
        mass.position = value.v;
        mass.state = value.state;
        mass.settled = true;
    } else if (Cell* cell = cell_of(target)) {
        cell->value = value;
        cell->settled = true;
        if (line != 0) {
            cell->line = line;
        }
    } else {
        return;
    }
    // The value must be in place and marked settled before this, because wake() may evaluate the
    // expressions that read it straight away.
    if (const std::uint64_t key = key_of(target); key != 0) {
        producer_.erase(key);
        wake(key);
    }
}

void Settler::wake(std::uint64_t key)
{
    if (final_) {
        return;  // the end-of-document walk takes every waiting value in turn
    }
    // A store() made from within run_woken() just adds its key to the queue the outer loop is
    // draining, so a long chain of definitions does not deepen the call stack.
    woken_.push_back(key);
    if (!running_) {
        run_woken();
    }
}

void Settler::run_woken()
{
    running_ = true;
    while (!woken_.empty()) {
        const std::uint64_t key = woken_.front();
        woken_.pop_front();
        auto found = waiters_.find(key);
        if (found == waiters_.end()) {
            continue;
        }
        // The list is taken out of the map first, because parking an expression again below can
        // insert into waiters_ and invalidate the iterator.
        std::vector<std::uint32_t> list = std::move(found->second);
        waiters_.erase(found);
        for (std::uint32_t index : list) {
            Waiting& w = waiting_[index];
            if (!w.active) {
                continue;
            }
            Line own_line = 0;
            const std::uint64_t own = key_of(w.target);
            const std::uint64_t missing =
                first_unsettled(w.program, w.self, own == 0 ? ~std::uint64_t{0} : own, own_line);
            // An expression waits under one key at a time: a + b + c with none settled waits for
            // a, then b, then c. One that is now missing its own value is parked under its own key
            // and stays there until finish().
            if (missing != 0) {
                waiters_[missing].push_back(index);
                continue;
            }
            w.active = false;
            const Target target = w.target;
            const Value v = evaluate(w.program, w.self);
            const Line line = w.program.line;
            // Swapping with an empty vector releases the memory, which clear() would keep. The
            // slot is then free for reuse, hence the copies of target and line taken before
            // store().
            std::vector<Instr>().swap(w.program.code);
            free_.push_back(index);
            store(target, v, line);
        }
    }
    running_ = false;
}

// Walks depth first over the parked expressions, with frames as an explicit stack, so that each
// definition is evaluated after those it depends on.
void Settler::finish()
{
    final_ = true;
    // The walk finds dependencies through producer_, so the waiting lists are no longer needed.
    waiters_.clear();
    std::vector<std::uint32_t> frames;
    for (std::uint32_t root = 0; root < waiting_.size(); ++root) {
        if (!waiting_[root].active) {
            continue;
        }
        frames.push_back(root);
        waiting_[root].on_stack = true;
        while (!frames.empty()) {
            Waiting& w = waiting_[frames.back()];
            // The first reference still waiting for a definition the
            // document does give; references to names it never defines
            // evaluate as failed.
            std::uint32_t next = 0xffffffffu;
            for (const Instr& instr : w.program.code) {
                const Slot slot = instr.is_ref() ? read_slot(instr, w.self) : Slot{};
                if (slot.none() || slot.settled()) {
                    continue;
                }
                const std::uint64_t key = key_of(instr, w.self);
                auto producer = producer_.find(key);
                if (producer == producer_.end() || !waiting_[producer->second].active) {
                    continue;
                }
                // A definition already on the stack closes a circle. With a = b and b = a, a is
                // pushed, then b, which finds a and is reported; b settles failed, and a then
                // fails without a second message. The remaining references need no visit, as one
                // failed operand fails the whole expression.
                if (waiting_[producer->second].on_stack) {
                    std::string name;
                    const char* what = what_of(key, name);
                    diag_.report<Diag::used_in_own_definition>(
                        w.program.line_of(instr), own_definition_subject(what, key), quoted(name));
                    break;  // this one evaluates now, the reference failing
                }
                next = producer->second;
                break;
            }
            if (next != 0xffffffffu) {
                // The current frame stays underneath and is scanned again from its first
                // instruction once this one has settled.
                waiting_[next].on_stack = true;
                frames.push_back(next);
                continue;
            }
            w.active = false;
            w.on_stack = false;
            const Target target = w.target;
            const Value v = evaluate(w.program, w.self);
            const Line line = w.program.line;
            std::vector<Instr>().swap(w.program.code);
            frames.pop_back();
            store(target, v, line);
        }
    }
    waiting_.clear();
    producer_.clear();
}

Value Settler::read_ref(const Instr& instr, Id self)
{
    const Slot slot = read_slot(instr, self);
    if (slot.none() || !slot.settled()) {
        // In the final walk this is how undefined names and circular references turn into failed
        // values.
        return {State::failed, instr.type, {}};
    }
    if (slot.mass != nullptr) {
        return {slot.mass->state, instr.type, slot.mass->position};
    }
    // The type is the one the expression was checked with, whatever the cell holds, because
    // evaluate() chooses its arithmetic by operand type.
    Value v = slot.cell->value;
    v.type = instr.type;
    return v;
}

Value Settler::evaluate(const Program& program, Id self)
{
    // The stack is a member, so its storage is reused between calls. Callers store the result
    // after this returns, so two evaluations never share it.
    std::vector<Value>& stack = stack_;
    stack.clear();
    for (const Instr& n : program.code) {
        switch (n.op) {
        case Op::number:
            stack.push_back(known_real(n.number));
            continue;
        case Op::truth:
            stack.push_back({State::known, Type::truth, {n.number, 0.0, 0.0}});
            continue;
        case Op::vector_literal: {
            // Operands come off in reverse: 1, 2, 3 pops c = 3 and b = 2, then overwrites a = 1 in
            // place with the vector (1, 2, 3).
            const Value c = stack.back();
            stack.pop_back();
            const Value b = stack.back();
            stack.pop_back();
            const Value a = stack.back();
            const State s = combine(combine(a.state, b.state), c.state);
            stack.back() = {n.type == Type::error ? State::failed : s, n.type, {a.v.x, b.v.x, c.v.x}};
            continue;
        }
        case Op::constant_vector:
        case Op::constant_real:
        case Op::position:
        case Op::template_field:
            stack.push_back(read_ref(n, self));
            continue;
        default:
            break;
        }
        const bool unary = n.op == Op::negate || n.op == Op::length || n.op == Op::select;
        Value b;
        // For a unary operation b stays known, so combine() gives the state of a alone.
        b.state = State::known;
        if (!unary) {
            b = stack.back();
            stack.pop_back();
        }
        // Has to be a copy: r refers to the same stack entry and is overwritten before the
        // arithmetic reads a.
        const Value a = stack.back();
        Value& r = stack.back();
        if (n.type == Type::error) {
            r = {};
            continue;
        }
        const Type ta = a.type, tb = b.type;
        r = Value{combine(a.state, b.state), n.type, {}};
        // Skipping the arithmetic here also avoids further messages, such as a division by zero,
        // about operands that have no value.
        if (r.state != State::known) {
            continue;
        }
        switch (n.op) {
        case Op::negate:
            r.v = -1.0 * a.v;
            break;
        case Op::add:
        case Op::subtract:
            if (ta != tb) {
                // A real added to a vector: well typed for the simulator, whose
                // meaning this program does not guess.
                r.state = State::opaque;
                continue;
            }
            r.v = n.op == Op::add ? a.v + b.v : a.v - b.v;
            break;
        case Op::multiply:
            // Two vectors give their dot product, a real: (1, 2, 3) * (4, 5, 6) leaves 32 in x. A
            // real with a vector scales it, in either order.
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
        case Op::divide:
            if (b.v.x == 0.0) {
                diag_.report<Diag::division_by_zero>(program.line_of(n));
                r = {};
                continue;
            }
            // The divisor is read as a real from x. A real dividend has y and z at 0, and they
            // stay 0.
            r.v = {a.v.x / b.v.x, a.v.y / b.v.x, a.v.z / b.v.x};
            break;
        case Op::cross:
            r.v = cross(a.v, b.v);
            break;
        case Op::length:
            r.v = {ta == Type::vector ? length_of(a.v) : std::fabs(a.v.x), 0.0, 0.0};
            break;
        case Op::select:
            r.v = {n.component == 0 ? a.v.x : n.component == 1 ? a.v.y : a.v.z, 0.0, 0.0};
            break;
        default:
            r = {};
            continue;
        }
        // Catches results such as 1e308 * 10, which is infinite. The value becomes failed, so the
        // operations that use it are skipped and report nothing more.
        if (!finite(r)) {
            diag_.report<Diag::overflow>(program.line_of(n));
            r = {};
        }
    }
    // A well-formed program leaves exactly one value; an empty one or one with operands left over
    // gives a failed value.
    if (stack.size() != 1) {
        return {};
    }
    return stack.back();
}

}  // namespace check
