#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "check/front_end.hpp"
#include "check/model/model.hpp"
#include "check/model/program.hpp"
#include "language/diagnostics.hpp"

namespace check {

// Where a value goes once it is settled.
struct Target {
    enum class To : std::uint8_t {
        constant,          // model cell of constant `kind` `id`
        template_field,    // field `slot` of template object `id`
        spring_field,      // field `slot` of template connection `id`
        object_field,      // own field `slot` of the object of Model::own_objects[id]
        connection_field,  // own field `slot` of the spring of Model::own_springs[id]
        position,          // of object `id`
        velocity,          // of object `id`: checked, and kept where it is not zero
        length,            // a spring's rest length: into the statistics, and into the rest lengths by `id`
        setting,           // setting `slot`
        camera,            // camera cell `slot` (CameraSlot)
        check,             // evaluated for its problems only
    };
    To to = To::check;
    Kind kind = Kind::constant_real;
    Id id = no_id;  // for a length, the spring's ordinal when its rest length is kept
    std::uint8_t slot = 0;
};

// Settles every value through one function, whenever its definition
// arrives: an expression whose references are all settled is evaluated at
// once; otherwise it waits for the first one that is not, and is tried
// again when that one settles. At the end of the document what still waits
// is evaluated on demand, references to names never defined failing and a
// definition that reaches itself reported as such. Only waiting
// expressions are kept; a settled value is kept as its value.
class Settler {
public:
    Settler(Model& model, Diagnostics& diagnostics) : model_(model), diag_(diagnostics) {}

    // `self` is the object that object{this} stands for, or no_id. The
    // program's code is taken when it has to wait.
    void settle(const Target& target, Program& program, Id self = no_id);
    // A target whose expression could not be read or typed; `line` is
    // where it stands, 0 when it is not given at all.
    void settle_failed(const Target& target, Line line = 0);
    // A target whose expression was evaluated elsewhere, exactly as
    // settle() would have: its value, stored and checked as settle() does.
    void settle_value(const Target& target, const Value& value, Line line) { store(target, value, line); }
    // The end of the document.
    void finish();

private:
    struct Waiting {
        Target target;
        Program program;
        Id self = no_id;
        bool active = false;
        bool on_stack = false;
    };

    static std::uint64_t key_of(const Target& target);
    std::uint64_t key_of(const Instr& instr, Id self) const;
    // What a ref instruction reads: a value cell or an object's position,
    // or neither (an object{this} outside an object).
    struct Slot {
        const Cell* cell = nullptr;
        const Mass* mass = nullptr;
        bool none() const { return cell == nullptr && mass == nullptr; }
        bool settled() const { return cell != nullptr ? cell->settled : mass->settled; }
    };
    Slot read_slot(const Instr& instr, Id self) const;
    // The cell a target fills, or null for the targets that keep nothing.
    Cell* cell_of(const Target& target);
    Value evaluate(const Program& program, Id self);
    Value read_ref(const Instr& instr, Id self);
    void store(const Target& target, Value value, Line line);
    void wait(const Target& target, Program& program, Id self, std::uint64_t key);
    void wake(std::uint64_t key);
    void run_woken();
    // The first reference not yet settled, as its key, or 0 for none.
    std::uint64_t first_unsettled(const Program& program, Id self, std::uint64_t own_key, Line& own_line);
    const char* what_of(std::uint64_t key, std::string& name) const;

    Model& model_;
    Diagnostics& diag_;
    bool final_ = false;
    std::vector<Waiting> waiting_;
    std::vector<std::uint32_t> free_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> waiters_;  // by the key waited for
    std::unordered_map<std::uint64_t, std::uint32_t> producer_;              // by the key it will fill
    std::deque<std::uint64_t> woken_;
    bool running_ = false;
    std::vector<Value> stack_;
};

}  // namespace check
