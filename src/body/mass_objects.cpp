/*
 * Writes one text block for each mass. Positions go out as expressions that name the ellipsoid's
 * constants, with just the unit-sphere coefficients worked out here, so editing a constant in the
 * document moves the masses. A lattice or pole block is built in three parts whose order matters:
 * the head opens it, the caller adds the name line, and the end closes it.
 */
#include "body/mass_objects.hpp"

#include "body/lattice.hpp"
#include "scene/scene_text.hpp"

namespace body {

using scene::emit;
using scene::FixedText;

namespace {

// Everything of a positioned object before its name line. Each coefficient
// is formatted once and written three times.
void write_positioned_object_head(scene::OutputSink& out, const scene::Name& p, const SurfaceCoefficients& c)
{
    const FixedText cx = scene::format_fixed6(c.cx);
    const FixedText cy = scene::format_fixed6(c.cy);
    const FixedText cz = scene::format_fixed6(c.cz);
    emit<"object\n">(out);
    emit<"{\n">(out);
    emit<"\ttemplate\t{ \"%s\" }\n">(out, p);
    emit<"\tposition {\tconstant vector{\"%s position\"} + vector {\n">(out, p);
    // Three lines make one component of the vector, each adding the share of one axis: the .x
    // parts first, then .y, then .z. Summing all three axes in every component lets the unit
    // vectors point in any direction.
    emit<"\t\t\t\tconstant real{\"%s width\"} * %lf * constant vector{\"%s x unit\"}.x +\n">(out, p, cx, p);
    emit<"\t\t\t\tconstant real{\"%s height\"} * %lf * constant vector{\"%s y unit\"}.x +\n">(out, p, cy, p);
    emit<"\t\t\t\tconstant real{\"%s depth\"} * %lf * constant vector{\"%s z unit\"}.x,\n">(out, p, cz, p);
    emit<"\t\t\t\tconstant real{\"%s width\"} * %lf * constant vector{\"%s x unit\"}.y +\n">(out, p, cx, p);
    emit<"\t\t\t\tconstant real{\"%s height\"} * %lf * constant vector{\"%s y unit\"}.y +\n">(out, p, cy, p);
    emit<"\t\t\t\tconstant real{\"%s depth\"} * %lf * constant vector{\"%s z unit\"}.y,\n">(out, p, cz, p);
    emit<"\t\t\t\tconstant real{\"%s width\"} * %lf * constant vector{\"%s x unit\"}.z +\n">(out, p, cx, p);
    emit<"\t\t\t\tconstant real{\"%s height\"} * %lf * constant vector{\"%s y unit\"}.z +\n">(out, p, cy, p);
    emit<"\t\t\t\tconstant real{\"%s depth\"} * %lf * constant vector{\"%s z unit\"}.z } }\n">(out, p, cz, p);
    emit<"\tvelocity {\tconstant vector{\"%s velocity\"} + constant vector{\"%s angular velocity\"} x\n">(out, p, p);
    emit<"\t\t\t\t( object{this}.position - constant vector{\"%s pivot\"} ) }\n">(out, p);
}

void write_object_end(scene::OutputSink& out)
{
    emit<"}\n">(out);
    emit<"\n">(out);
}

// The centre sits at the ellipsoid position itself, so it needs no coefficients, and its block has
// no velocity line.
void write_center(scene::OutputSink& out, const scene::Name& p)
{
    emit<"object\n">(out);
    emit<"{\n">(out);
    emit<"\ttemplate\t{ \"%s\" }\n">(out, p);
    emit<"\tposition {\tconstant vector{\"%s position\"} }\n">(out, p);
    emit<"\tname\t\t{ \"%s center\" }\n">(out, p);
    write_object_end(out);
}

}  // namespace

void write_mass_objects(scene::OutputSink& out, const scene::RunParameters& run)
{
    const scene::Name p(run.prefix);
    write_center(out, p);

    write_positioned_object_head(out, p, end1_coefficients);
    emit<"\tname\t\t{ \"%s end1\" }\n">(out, p);
    write_object_end(out);

    write_positioned_object_head(out, p, end2_coefficients);
    emit<"\tname\t\t{ \"%s end2\" }\n">(out, p);
    write_object_end(out);

    for (int i = 0; i < run.stacks; ++i) {
        for (int j = 0; j < run.slices; ++j) {
            // Checked once a node, so after a failed write the loop stops before the next block
            // instead of formatting the rest of the lattice.
            if (out.failed()) {
                return;
            }
            write_positioned_object_head(out, p, surface_coefficients(run.stacks, run.slices, {i, j}));
            // The two numbers are the zero-based stack and slice; springs refer to the node by
            // this same text.
            emit<"\tname\t\t{ \"%s %d_%d\" }\n">(out, p, i, j);
            write_object_end(out);
        }
    }
}

}  // namespace body
