/*
 * Writes the body's springs as text blocks that refer to masses by name, so the names must match
 * those in the mass objects. One pass over the lattice joins each node to its neighbours and the
 * centre; a second joins the first ring to end1 and the last to end2. Lengths are written as
 * distances between the two objects' positions, not as numbers.
 */
#include "body/springs.hpp"

#include "body/lattice.hpp"
#include "scene/scene_text.hpp"

namespace body {

using scene::emit;

namespace {

void write_spring_head(scene::OutputSink& out, const scene::Name& p)
{
    emit<"connection\n">(out);
    emit<"{\n">(out);
    emit<"\ttemplate\t{ \"%s\" }\n">(out, p);
}

void write_spring_end(scene::OutputSink& out)
{
    emit<"}\n">(out);
    emit<"\n">(out);
}

// A spring from node (i, j) to one of the named masses: its three lines
// differ only in the name of the second end.
template <scene::Literal Connect, scene::Literal Length, scene::Literal Name>
void write_spring_to_named_mass(scene::OutputSink& out, const scene::Name& p, int i, int j)
{
    write_spring_head(out, p);
    // Connect and Length take the prefix once for each end, Name just once, so each literal must
    // keep its placeholders in this order.
    emit<Connect>(out, p, i, j, p);
    emit<Length>(out, p, i, j, p);
    emit<Name>(out, p, i, j);
    write_spring_end(out);
}

void write_center_spring(scene::OutputSink& out, const scene::Name& p, int i, int j)
{
    write_spring_to_named_mass<"\tconnect\t\t{ \"%s %d_%d\", \"%s center\" }\n",
                               "\tlength\t\t{ | object{\"%s %d_%d\"}.position - object{\"%s center\"}.position | }\n",
                               "\tname\t\t{ \"%s %d_%d->center\" }\n">(out, p, i, j);
}

void write_end1_spring(scene::OutputSink& out, const scene::Name& p, int i, int j)
{
    write_spring_to_named_mass<"\tconnect\t\t{ \"%s %d_%d\", \"%s end1\" }\n",
                               "\tlength\t\t{ | object{\"%s %d_%d\"}.position - object{\"%s end1\"}.position | }\n",
                               "\tname\t\t{ \"%s %d_%d->end1\" }\n">(out, p, i, j);
}

void write_end2_spring(scene::OutputSink& out, const scene::Name& p, int i, int j)
{
    write_spring_to_named_mass<"\tconnect\t\t{ \"%s %d_%d\", \"%s end2\" }\n",
                               "\tlength\t\t{ | object{\"%s %d_%d\"}.position - object{\"%s end2\"}.position | }\n",
                               "\tname\t\t{ \"%s %d_%d->end2\" }\n">(out, p, i, j);
}

}  // namespace

void write_spring(scene::OutputSink& out, const scene::Name& prefix, int i1, int j1, int i2, int j2)
{
    const scene::Name& p = prefix;
    write_spring_head(out, p);
    emit<"\tconnect\t\t{ \"%s %d_%d\", \"%s %d_%d\" }\n">(out, p, i1, j1, p, i2, j2);
    emit<"\tlength\t\t{ | object{\"%s %d_%d\"}.position - object{\"%s %d_%d\"}.position | }\n">(
        out, p, i1, j1, p, i2, j2);
    emit<"\tname\t\t{ \"%s %d_%d->%d_%d\" }\n">(out, p, i1, j1, i2, j2);
    write_spring_end(out);
}

// For 3 stacks of 4 slices this gives 12 ring, 8 downward, 16 diagonal, 12 centre and 8 pole
// springs, 56 in all.
void write_springs(scene::OutputSink& out, const scene::RunParameters& run)
{
    const scene::Name p(run.prefix);
    const int last_stack = run.stacks - 1;
    for (int i = 0; i < run.stacks; ++i) {
        for (int j = 0; j < run.slices; ++j) {
            if (out.failed()) {
                return;
            }
            const int next = next_slice(j, run.slices);
            // Ring 0 has no ring before it. No spring to (i - 1, j) is written here, because that
            // node already wrote it as its own spring to (i + 1, j).
            if (i > 0) {
                write_spring(out, p, i, j, i - 1, next);
            }
            // The last slice's next is 0, which closes the ring: with 4 slices, 3 joins to 0.
            write_spring(out, p, i, j, i, next);
            if (i < last_stack) {
                // This diagonal crosses the one that node (i + 1, j) writes back to (i, next), so
                // each cell between two rings is braced both ways.
                write_spring(out, p, i, j, i + 1, next);
                write_spring(out, p, i, j, i + 1, j);
            }
            write_center_spring(out, p, i, j);
        }
    }
    // With a single stack last_stack is 0, and the one ring is joined to both poles.
    for (int j = 0; j < run.slices; ++j) {
        if (out.failed()) {
            return;
        }
        write_end1_spring(out, p, 0, j);
        write_end2_spring(out, p, last_stack, j);
    }
}

}  // namespace body
