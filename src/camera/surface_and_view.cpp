/*
 * Completes the camera block with the triangles that cover the body, then the view settings and
 * the closing brace. Quadrilaterals between neighbouring rings give two triangles each, and the
 * end rings are joined to the poles by caps. Triangles refer to vertices and masses by name only,
 * so the block must already be open and hold the vertices under the same prefix. The sink is asked
 * for failure before each quadrilateral and each pair of caps.
 */
#include "camera/surface_and_view.hpp"

#include "body/lattice.hpp"
#include "scene/scene_text.hpp"

namespace camera {

using scene::emit;

namespace {

// Leaves the mount list open: the caller writes three vertex lines, of which the last has no
// comma, and closes the list before the depend lines.
void write_triangle_head(scene::OutputSink& out, const scene::Name& p)
{
    emit<"\ttriangle\n">(out);
    emit<"\t{\n">(out);
    emit<"\t\ttemplate\t{ \"%s triangle\" }\n">(out, p);
    emit<"\t\tmount\n">(out);
    emit<"\t\t{\n">(out);
}

void write_triangle_end(scene::OutputSink& out)
{
    emit<"\t}\n">(out);
    emit<"\n">(out);
}

void write_node_depend(scene::OutputSink& out, const scene::Name& p, int i1, int j1, int i2, int j2)
{
    emit<"\t\tdepend\t{ connection{ object{\"%s %d_%d\"}, object{\"%s %d_%d\"} } }\n">(out, p, i1, j1, p, i2, j2);
}

// Caps run counterclockwise from outside: end1 with slice j then J, end2
// with J then j. Both name their depends pole-j, pole-J, then j-J.
void write_end1_cap(scene::OutputSink& out, const scene::Name& p, int j, int next)
{
    write_triangle_head(out, p);
    emit<"\t\t\tvertex\t{\"%s vx end1\"},\n">(out, p);
    emit<"\t\t\tvertex\t{\"%s vx %d_%d\"},\n">(out, p, 0, j);
    emit<"\t\t\tvertex\t{\"%s vx %d_%d\"}\n">(out, p, 0, next);
    emit<"\t\t}\n">(out);
    emit<"\t\tdepend\t{ connection{ object{\"%s end1\"}, object{\"%s %d_%d\"} } }\n">(out, p, p, 0, j);
    emit<"\t\tdepend\t{ connection{ object{\"%s end1\"}, object{\"%s %d_%d\"} } }\n">(out, p, p, 0, next);
    write_node_depend(out, p, 0, j, 0, next);
    write_triangle_end(out);
}

// The ring vertices come in the opposite order to end1's, since this pole is seen from the other
// side. With j 0 and next 1 the vertices are end2, slice 1, slice 0, while the depend lines still
// take slice 0 first.
void write_end2_cap(scene::OutputSink& out, const scene::Name& p, int last_stack, int j, int next)
{
    write_triangle_head(out, p);
    emit<"\t\t\tvertex\t{\"%s vx end2\"},\n">(out, p);
    emit<"\t\t\tvertex\t{\"%s vx %d_%d\"},\n">(out, p, last_stack, next);
    emit<"\t\t\tvertex\t{\"%s vx %d_%d\"}\n">(out, p, last_stack, j);
    emit<"\t\t}\n">(out);
    emit<"\t\tdepend\t{ connection{ object{\"%s end2\"}, object{\"%s %d_%d\"} } }\n">(out, p, p, last_stack, j);
    emit<"\t\tdepend\t{ connection{ object{\"%s end2\"}, object{\"%s %d_%d\"} } }\n">(out, p, p, last_stack, next);
    write_node_depend(out, p, last_stack, j, last_stack, next);
    write_triangle_end(out);
}

void write_view_settings(scene::OutputSink& out)
{
    emit<"\twindow\t\t{ 300, 300 }\n">(out);
    emit<"\tmount\t\t{ vector { 0, 0, 10 } }\n">(out);
    emit<"\tlookat\t\t{ vector { 0, 0, 0 } }\n">(out);
    emit<"\tsamplerate\t{ 20 }\n">(out);
    emit<"\tname\t\t{ \"Camera 1\" }\n">(out);
    emit<"\torbit\t{ true }\n">(out);
    // This brace closes the camera block itself, not an entry within it, so the view settings have
    // to come last.
    emit<"}\n">(out);
}

}  // namespace

void write_surface_triangle(scene::OutputSink& out, const scene::Name& prefix, int i1, int j1, int i2, int j2, int i3,
                            int j3)
{
    const scene::Name& p = prefix;
    write_triangle_head(out, p);
    emit<"\t\t\tvertex\t{\"%s vx %d_%d\"},\n">(out, p, i1, j1);
    emit<"\t\t\tvertex\t{\"%s vx %d_%d\"},\n">(out, p, i2, j2);
    emit<"\t\t\tvertex\t{\"%s vx %d_%d\"}\n">(out, p, i3, j3);
    emit<"\t\t}\n">(out);
    write_node_depend(out, p, i1, j1, i2, j2);
    write_node_depend(out, p, i2, j2, i3, j3);
    write_node_depend(out, p, i3, j3, i1, j1);
    write_triangle_end(out);
}

void write_surface_and_view(scene::OutputSink& out, const scene::RunParameters& run)
{
    const scene::Name p(run.prefix);
    // The quadrilateral between rings i-1 and i, slices j and J, is split
    // along the diagonal that alternates like a chessboard.
    for (int i = 1; i < run.stacks; ++i) {
        for (int j = 0; j < run.slices; ++j) {
            if (out.failed()) {
                return;
            }
            const int next = body::next_slice(j, run.slices);
            // With i 1, j 1 and next 2 the parities agree and the diagonal joins 1_1 to 0_2; with
            // j 0 and next 1 it joins 1_1 to 0_0. In both cases the two triangles run along the
            // diagonal in opposite directions, which gives them the same winding; reordering the
            // vertices of one would turn it over. With an odd number of slices the last and the
            // first have equal parity, so the pattern does not alternate there.
            if (i % 2 == j % 2) {
                write_surface_triangle(out, p, i, j, i - 1, next, i - 1, j);
                write_surface_triangle(out, p, i, j, i, next, i - 1, next);
            } else {
                write_surface_triangle(out, p, i, j, i, next, i - 1, j);
                write_surface_triangle(out, p, i, next, i - 1, next, i - 1, j);
            }
        }
    }
    // End1 is capped on ring 0 and end2 on the last ring; with a single stack both caps share ring
    // 0 and the loop above writes nothing.
    const int last_stack = run.stacks - 1;
    for (int j = 0; j < run.slices; ++j) {
        if (out.failed()) {
            return;
        }
        const int next = body::next_slice(j, run.slices);
        write_end1_cap(out, p, j, next);
        write_end2_cap(out, p, last_stack, j, next);
    }
    write_view_settings(out);
}

}  // namespace camera
