/*
 * Judges a value as it is settled, by the target it is bound for. A numeric field or setting is
 * held to a rule looked up by its slot, a camera cell to its own range or to its opposite cell,
 * and a constant to what the ending of its name makes of it. The pair checks read the partner from
 * the model, so whichever of the two settles with the other already known carries the test. A
 * broken rule is reported and turns the value to failed, while a subnormal number is only warned
 * of.
 */
#include "check/model/value_rules.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "language/name_forms.hpp"

namespace check {

namespace {

// The comparisons are negated so that a value that is not a number, for which both are false,
// breaks above_zero and not_negative alike; a plain x <= 0.0 would let it through. Zero breaks
// above_zero and keeps not_negative.
bool breaks(Rule rule, double x)
{
    switch (rule) {
    case Rule::above_zero:
        return !(x > 0.0);
    case Rule::not_negative:
        return !(x >= 0.0);
    case Rule::none:
        break;
    }
    return false;
}

// Two texts are enough: check_field asks only once breaks() has said yes, which it does not for
// Rule::none.
const char* demand(Rule rule)
{
    return rule == Rule::above_zero ? "above zero" : "zero or more";
}

// On false the report has already been made, so the caller only has to mark the value failed.
bool check_field(Diagnostics& diagnostics, Line line, Rule rule, double x, const std::string& what)
{
    if (!breaks(rule, x)) {
        return true;
    }
    diagnostics.report<Diag::breaks_rule>(line, what, brief(x), demand(rule));
    return false;
}

// The axes of an ellipsoid "P x axis" and "P y axis" must span a plane:
// neither is zero, and the y axis is not parallel to the x axis. The
// parallel axes are reported at the y axis's line, whichever comes last.
bool check_axis(const Model& model, Diagnostics& diagnostics, Id id, const Value& value, Line line)
{
    const NameTable& vectors = model.names[Kind::constant_vector];
    const std::string name = vectors.name(id);
    // Only the name tells an axis from other vector constants; one with neither ending has no rule
    // here.
    const bool is_x = name.ends_with(name_forms::x_axis);
    if (!is_x && !name.ends_with(name_forms::y_axis)) {
        return true;
    }
    const double norm = std::sqrt(dot(value.v, value.v));
    if (norm == 0.0) {
        diagnostics.report<Diag::axis_zero>(line, is_x ? "x" : "y", quoted(name));
        return false;
    }
    // The length of the x ending is cut off whichever ending the name has, so the two must stay
    // equally long. What is left is the prefix the pair shares.
    const std::string_view prefix = std::string_view(name).substr(0, name.size() - name_forms::x_axis.size());
    const std::string other_name = name_forms::named(prefix, is_x ? name_forms::y_axis : name_forms::x_axis);
    const auto other = vectors.find(other_name);
    // A partner that is undefined, still waiting or failed cannot be compared with, so this axis
    // passes.
    if (!other || !model.vector_constants[*other].known()) {
        return true;
    }
    const Cell& partner = model.vector_constants[*other];
    const Vec3 other_v = partner.value.v;
    const double other_norm = std::sqrt(dot(other_v, other_v));
    // Without this, a zero partner would give a zero normal and be reported as parallel.
    if (other_norm == 0.0) {
        return true;
    }
    const Vec3 normal = cross(value.v, other_v);
    // The normal's length is the product of both lengths and the sine of the angle, so scaling by
    // the lengths leaves a test of the angle alone. (2,0,0) and (0,3,0) give 6, far above 6e-9;
    // (2,0,0) and (-4,0,0) give 0 and count as parallel.
    if (std::sqrt(dot(normal, normal)) > 1e-9 * norm * other_norm) {
        return true;
    }
    const std::string& x_name = is_x ? name : other_name;
    const std::string& y_name = is_x ? other_name : name;
    diagnostics.report<Diag::axes_parallel>(is_x ? partner.line : line, quoted(y_name), quoted(x_name));
    // The value being settled is the one that fails, even where the report stands at the partner's
    // line.
    return false;
}

// A semi-axis "P width", "P height" or "P depth" of zero flattens the body.
bool check_semi_axis(const Model& model, Diagnostics& diagnostics, Id id, const Value& value, Line line)
{
    const std::string name = model.names[Kind::constant_real].name(id);
    for (const std::string_view semi_axis : name_forms::semi_axes) {
        if (name.ends_with(semi_axis) && value.v.x == 0.0) {
            diagnostics.report<Diag::semi_axis_zero>(line, name_forms::word_of(semi_axis), quoted(name));
            return false;
        }
    }
    return true;
}

bool check_camera(const Model& model, Diagnostics& diagnostics, std::uint8_t slot, const Value& value, Line line)
{
    const Camera& camera = model.camera;
    switch (static_cast<CameraSlot>(slot)) {
    case CameraSlot::window:
    case CameraSlot::window_height:
        return check_field(
            diagnostics, line, Rule::above_zero, value.v.x, slot == 0 ? "the window width" : "the window height");
    case CameraSlot::mount:
    case CameraSlot::lookat: {
        // Each of the two cells is compared with the other, so their order in the document does
        // not matter. The match must be exact in all three components.
        const Cell& other = slot == static_cast<std::uint8_t>(CameraSlot::mount) ? camera.lookat : camera.mount;
        if (!other.known() || value.v.x != other.value.v.x || value.v.y != other.value.v.y ||
            value.v.z != other.value.v.z) {
            return true;
        }
        diagnostics.report<Diag::camera_looks_nowhere>(line);
        return false;
    }
    default:
        return true;
    }
}

}  // namespace

namespace {

// A numeric field's rule and how messages name it, for the targets that
// are fields: "the mass of template object "ball"".
struct FieldRule {
    bool is_field = false;
    Rule rule = Rule::none;
    std::string what;
};

// An object's own fields use the template's tables, and a connection's those of the template
// connection, so a slot must mean the same field in both. The id changes its meaning with the
// target: a name's id for templates, an index into own_objects or own_springs for own fields.
FieldRule field_rule(const Model& model, const Target& target)
{
    const auto field_text = [](Word word) { return "the " + std::string(text_of(word)); };
    switch (target.to) {
    case Target::To::template_field:
        return {true, template_field_rule[target.slot],
                field_text(template_field_word[target.slot]) + " of template object " +
                    quoted(model.names[Kind::template_object].name(target.id))};
    case Target::To::spring_field:
        return {true, spring_field_rule[target.slot],
                field_text(spring_field_word[target.slot]) + " of template connection " +
                    quoted(model.names[Kind::template_connection].name(target.id))};
    case Target::To::object_field:
        return {true, template_field_rule[target.slot],
                field_text(template_field_word[target.slot]) + " of object " +
                    quoted(model.names[Kind::object].name(model.own_objects[target.id].object))};
    case Target::To::connection_field:
        return {
            true, spring_field_rule[target.slot],
            field_text(spring_field_word[target.slot]) + " of connection " + quoted(model.own_springs[target.id].name)};
    case Target::To::setting:
        return {true, setting_rule[target.slot], field_text(setting_word[target.slot]) + " setting"};
    // is_field stays false, which sends apply_value_rules on to the camera and constant checks.
    default:
        return {};
    }
}

// A value so small that a double keeps only part of its digits.
bool subnormal(double x)
{
    // min() is the smallest normal double, about 2.2e-308: 1e-310 is subnormal, 1e-300 is not.
    // Zero is exact and left out.
    return x != 0.0 && std::fabs(x) < std::numeric_limits<double>::min();
}

// A constant real that is subnormal is warned of as a field's value is.
// (The components of a vector are not: the basis made of an axis would
// repeat one warning at every constant derived from it.)
void warn_of_subnormal_constant(const Model& model, Diagnostics& diagnostics, const Target& target, const Value& value,
                                Line line)
{
    if (target.kind == Kind::constant_real && subnormal(value.v.x)) {
        diagnostics.report<Diag::subnormal>(line, "constant real " + quoted(model.names[target.kind].name(target.id)),
                                            brief(value.v.x), brief(std::numeric_limits<double>::min()));
    }
}

}  // namespace

void apply_value_rules(const Model& model, Diagnostics& diagnostics, const Target& target, Value& value, Line line)
{
    // A failed value has had its cause reported, and an opaque one has no number to judge.
    if (value.state != State::known) {
        return;
    }
    bool holds = true;
    if (const FieldRule field = field_rule(model, target); field.is_field) {
        holds = check_field(diagnostics, line, field.rule, value.v.x, field.what);
        // Asked only when the rule holds, so one value does not draw both an error and a warning.
        if (holds && subnormal(value.v.x)) {
            diagnostics.report<Diag::subnormal>(
                line, field.what, brief(value.v.x), brief(std::numeric_limits<double>::min()));
        }
    } else if (target.to == Target::To::camera) {
        holds = check_camera(model, diagnostics, target.slot, value, line);
    } else if (target.to == Target::To::constant) {
        holds = target.kind == Kind::constant_vector ? check_axis(model, diagnostics, target.id, value, line)
                                                     : check_semi_axis(model, diagnostics, target.id, value, line);
        if (holds) {
            warn_of_subnormal_constant(model, diagnostics, target, value, line);
        }
    }
    if (!holds) {
        // Only the state changes; the type stays as it was.
        value.state = State::failed;
    }
}

}  // namespace check
