#include "check/verify/sphere_overlap.hpp"

#include <string>

namespace check {

void check_sphere_overlap(const Model& model, PhysicsReport& report, Diagnostics& diagnostics)
{
    const LengthStats& lengths = model.lengths;
    if (lengths.measured != 0 && lengths.unknown == 0) {
        report.shortest = lengths.least;
    }
    const NameTable& templates = model.names[Kind::template_object];
    constexpr auto radius_slot = static_cast<std::size_t>(TemplateField::radius);
    for (Id id = 0; id < templates.size(); ++id) {
        const Cell& radius = model.object_templates[id].field[radius_slot];
        if (!templates.defined(id) || !radius.known()) {
            continue;
        }
        const double r = radius.value.v.x;
        if (!report.radius) {
            report.radius = r;
        }
        if (report.shortest && r > *report.shortest / 2.0) {
            diagnostics.report<Diag::spheres_overlap>(radius.line, brief(r),
                                                      "template object " + quoted(templates.name(id)),
                                                      brief(*report.shortest), "", brief(*report.shortest / 2.0));
        }
    }
    // An object's own radius stands for it: the largest that does not fit
    // is reported, with the count of the others.
    if (!report.shortest) {
        return;
    }
    const OwnObjectFields* worst = nullptr;
    std::uint64_t others = 0;
    for (const OwnObjectFields& own : model.own_objects) {
        const Cell& radius = own.field[radius_slot];
        if (!radius.known() || !(radius.value.v.x > *report.shortest / 2.0)) {
            continue;
        }
        if (worst != nullptr) {
            ++others;
        }
        if (worst == nullptr || radius.value.v.x > worst->field[radius_slot].value.v.x) {
            worst = &own;
        }
    }
    if (worst == nullptr) {
        return;
    }
    const Cell& radius = worst->field[radius_slot];
    const std::string more =
        others == 0 ? std::string() : " (and " + std::to_string(others) + " more objects' own radii)";
    diagnostics.report<Diag::spheres_overlap>(radius.line, brief(radius.value.v.x),
                                              "object " + quoted(model.names[Kind::object].name(worst->object)),
                                              brief(*report.shortest), more, brief(*report.shortest / 2.0));
}

}  // namespace check
