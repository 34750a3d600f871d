/*
 * Writes the first part of the camera block as text: its opening brace, a triangle template, a
 * variable vector per surface mass and then a vertex per variable vector. Only names link the two
 * passes: a vertex finds its mount by the name the first pass wrote, so both must spell it alike.
 * The block is still open when this code ends. A sink that fails during a lattice pass ends the
 * work there, with the text cut short.
 */
#include "camera/render_vertices.hpp"

#include "scene/scene_text.hpp"

namespace camera {

using scene::emit;

namespace {

void write_camera_opening(scene::OutputSink& out, const scene::Name& p)
{
    emit<"camera\n">(out);
    emit<"{\n">(out);
    emit<"\n">(out);
    emit<"\ttemplate triangle\n">(out);
    emit<"\t{\n">(out);
    emit<"\t\tname\t{\"%s triangle\"}\n">(out, p);
    emit<"\t}\n\n">(out);
}

// The function's second line: the template radius and the centre again.
void write_function_end(scene::OutputSink& out, const scene::Name& p)
{
    // Closes the outer parenthesis that the caller's first line left open, then the function's
    // brace; alone, this text does not balance.
    emit<"(template object{\"%s\"}.radius)) + object{\"%s center\"}.position\n\t\t}\n">(out, p, p);
}

void write_entry_end(scene::OutputSink& out)
{
    emit<"\t}\n">(out);
    emit<"\n">(out);
}

// For prefix egg, i 2 and j 5 the entry is called egg 2_5, like the mass it reads. The function
// line stops after its plus sign for write_function_end to complete.
void write_node_variable_vector(scene::OutputSink& out, const scene::Name& p, int i, int j)
{
    emit<"\tvariable vector\n">(out);
    emit<"\t{\n">(out);
    emit<"\t\tfunction\n\t\t{\n\t\t\t((object{\"%s %d_%d\"}.position - object{\"%s center\"}.position) +\n\t\t\t">(
        out, p, i, j, p);
    write_function_end(out, p);
    emit<"\t\tname\t\t{ \"%s %d_%d\" }\n">(out, p, i, j);
    write_entry_end(out);
}

// The variable vector that follows a pole: its function and name lines
// differ from the lattice nodes' in naming the pole instead of a node.
template <scene::Literal Function, scene::Literal Name>
void write_pole_variable_vector(scene::OutputSink& out, const scene::Name& p)
{
    emit<"\tvariable vector\n">(out);
    emit<"\t{\n">(out);
    // Function receives the prefix twice, for the pole and then the centre, and Name once; the
    // literals must hold their placeholders to match.
    emit<Function>(out, p, p);
    write_function_end(out, p);
    emit<Name>(out, p);
    write_entry_end(out);
}

void write_end_variable_vectors(scene::OutputSink& out, const scene::Name& p)
{
    write_pole_variable_vector<
        "\t\tfunction\n\t\t{\n\t\t\t((object{\"%s end1\"}.position - object{\"%s center\"}.position) +\n\t\t\t",
        "\t\tname\t\t{ \"%s end1\" }\n">(out, p);
    write_pole_variable_vector<
        "\t\tfunction\n\t\t{\n\t\t\t((object{\"%s end2\"}.position - object{\"%s center\"}.position) +\n\t\t\t",
        "\t\tname\t\t{ \"%s end2\" }\n">(out, p);
}

void write_node_vertex(scene::OutputSink& out, const scene::Name& p, int i, int j)
{
    emit<"\tvertex\n">(out);
    emit<"\t{\n">(out);
    // The mount repeats the variable vector's name, while the vertex's own name gains vx, the form
    // in which the surface triangles refer to it.
    emit<"\t\tmount\t\t{ variable vector{\"%s %d_%d\"} }\n">(out, p, i, j);
    emit<"\t\tname\t\t{ \"%s vx %d_%d\" }\n">(out, p, i, j);
    write_entry_end(out);
}

template <scene::Literal Mount, scene::Literal Name>
void write_pole_vertex(scene::OutputSink& out, const scene::Name& p)
{
    emit<"\tvertex\n">(out);
    emit<"\t{\n">(out);
    emit<Mount>(out, p);
    emit<Name>(out, p);
    write_entry_end(out);
}

void write_end_vertices(scene::OutputSink& out, const scene::Name& p)
{
    write_pole_vertex<"\t\tmount\t\t{ variable vector{\"%s end1\"} }\n", "\t\tname\t\t{ \"%s vx end1\" }\n">(out, p);
    write_pole_vertex<"\t\tmount\t\t{ variable vector{\"%s end2\"} }\n", "\t\tname\t\t{ \"%s vx end2\" }\n">(out, p);
}

}  // namespace

void write_render_vertices(scene::OutputSink& out, const scene::RunParameters& run)
{
    const scene::Name p(run.prefix);
    write_camera_opening(out, p);

    for (int i = 0; i < run.stacks; ++i) {
        for (int j = 0; j < run.slices; ++j) {
            // Asked once per node, so a failed sink stops a large lattice without formatting the
            // rest.
            if (out.failed()) {
                return;
            }
            write_node_variable_vector(out, p, i, j);
        }
    }
    write_end_variable_vectors(out, p);

    // The vertices come after all variable vectors, in the same order; a
    // second pass writes them straight out, so nothing is held back.
    for (int i = 0; i < run.stacks; ++i) {
        for (int j = 0; j < run.slices; ++j) {
            if (out.failed()) {
                return;
            }
            write_node_vertex(out, p, i, j);
        }
    }
    write_end_vertices(out, p);
}

}  // namespace camera
