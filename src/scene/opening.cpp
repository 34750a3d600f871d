/*
 * Emits the fixed head of a scene document, in which the text is literal and only the run's prefix
 * varies. One entry point turns the prefix into a Name and hands it, with the sink, to four
 * section writers in turn: settings and banner, adjustable definitions, templates, and the
 * constants computed from the definitions. The sections share no state in the program but are tied
 * together by the names inside the text, since the computed constants quote names that the
 * definitions section wrote earlier.
 */
#include "scene/opening.hpp"

#include "scene/scene_text.hpp"

namespace scene {

namespace {

// The two settings carry no prefix; here it appears only in the banner, which is a comment in the
// scene.
void write_settings_and_banner(OutputSink& out, const Name& p)
{
    emit<"air\t\t\t{ 0.1 }\n">(out);
    emit<"dt\t\t\t{ 0.001 }\n">(out);
    emit<"\n">(out);
    emit<"### start of ellipsoid named -- %s -- ###\n">(out, p);
    emit<"\n">(out);
    emit<"\n">(out);
}

// Writes just the expression line, so the caller must already have opened the block and written
// its name, and must close the brace afterwards.
void write_zero_vector_definition(OutputSink& out)
{
    emit<"\texpression\t{ vector { 0, 0, 0 } }\n">(out);
}

// Each constant is named by the prefix, a space and a fixed suffix, so prefix "a" gives "a x
// axis". The suffixes "x axis" and "y axis" are quoted again by write_basis_calculations and must
// be changed in both places together.
void write_definitions(OutputSink& out, const Name& p)
{
    emit<"# %s definitions\n">(out, p);
    emit<"# These definititions control the creation of the ellipsoid\n">(out);
    emit<"\n">(out);

    emit<"# orientation of the x-axis of the ellipsoid\n">(out);
    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s x axis\" }\n">(out, p);
    emit<"\texpression\t{ vector { 1, 0, 0 } }\n">(out);
    emit<"}\n">(out);
    emit<"\n">(out);

    // The y axis may lean towards x because the basis calculations remove that part, but it must
    // not be parallel to x: nothing would then be left to normalize.
    emit<"# orientation of the y-axis of the ellipsoid, or \"up\" vector.\n">(out);
    emit<"# This doesn't need to be orthogonal to the x axis.\n">(out);
    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s y axis\" }\n">(out, p);
    emit<"\texpression\t{ vector { 0, 1, 0 } }\n">(out);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"# width, height and depth\n">(out);
    emit<"\n">(out);
    emit<"constant real\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s width\" }\n">(out, p);
    emit<"\texpression\t{ 1 }\n">(out);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"constant real\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s height\" }\n">(out, p);
    emit<"\texpression\t{ 1 }\n">(out);
    emit<"}\n">(out);
    emit<"\n">(out);

    // No blank line after depth: the position comment follows directly.
    emit<"constant real\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s depth\" }\n">(out, p);
    emit<"\texpression\t{ 1 }\n">(out);
    emit<"}\n">(out);

    emit<"# position of the center of the ellipsoid\n">(out);
    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s position\" }\n">(out, p);
    write_zero_vector_definition(out);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"# velocity of the ellipsoid\n">(out);
    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s velocity\" }\n">(out, p);
    write_zero_vector_definition(out);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"# angular velocity of the ellipsoid\n">(out);
    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s angular velocity\" }\n">(out, p);
    write_zero_vector_definition(out);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"# pivot point for the angular velocity\n">(out);
    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s pivot\" }\n">(out, p);
    write_zero_vector_definition(out);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"# (all of the vectors above are specified in the scene coordinate system)\n">(out);
    emit<"\n">(out);
    emit<"# end of definitions\n">(out);
    emit<"\n">(out);
    emit<"\n">(out);
}

// Both templates take the bare prefix as their name, without a suffix; only the kind written
// before the brace differs.
void write_templates(OutputSink& out, const Name& p)
{
    emit<"# %s templates\n">(out, p);
    emit<"# These templates are used by the objects and connections of the block.\n">(out);
    emit<"# At least the radius should be changed to fit the spacing.\n">(out);
    emit<"\n">(out);

    emit<"template object\n">(out);
    emit<"{\n">(out);
    emit<"\tmass\t\t{ 10 }\n">(out);
    emit<"\tradius\t\t{ 0.2 }\n">(out);
    emit<"\tdamp\t\t{ 1E2 }\n">(out);
    emit<"\tk\t\t\t{ 1E5 }\n">(out);
    emit<"\ttolerance\t{ 0.1 }\n">(out);
    emit<"\tgsource\t\t{ false }\n">(out);
    emit<"\tgrecipient\t{ false }\n">(out);
    emit<"\tname\t\t{ \"%s\" }\n">(out, p);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"template connection\n">(out);
    emit<"{\n">(out);
    emit<"\tdamp\t\t{ 5E2 }\n">(out);
    emit<"\tk\t\t\t{ 1E4 }\n">(out);
    emit<"\ttolerance\t{ 9E9 }\n">(out);
    emit<"\tname\t\t{ \"%s\" }\n">(out, p);
    emit<"}\n">(out);
    emit<"\n">(out);
}

// Each constant uses only ones defined above it, so the order of the blocks matters. With x axis
// (1, 0, 0) and y axis (1, 1, 0), y normalized is about (0.707, 0.707, 0), its dot product with x
// unit is 0.707, y ortho x is (0, 0.707, 0), y unit is (0, 1, 0) and z unit is (0, 0, 1).
void write_basis_calculations(OutputSink& out, const Name& p)
{
    emit<"# %s calculations\n">(out, p);
    emit<"\n">(out);
    emit<"# From the definitions we can now calculate the unit vectors for the block\n">(out);
    emit<"# coordinate system. First we normalize the x vector to get the x unit vector.\n">(out);
    emit<"# Then we find the y axis vector component orthogonal to the x unit vector.\n">(out);
    emit<"# We do this by projecting the y axis vector on the x unit vector, and then\n">(out);
    emit<"# subtracting this from the original y axis vector. This vector is then normalized\n">(out);
    emit<"# to produce the y unit vector. We can the take the cross product of the x and y\n">(out);
    emit<"# unit vectors to produce the z unit vector. We now have a new orthonormal basis\n">(out);
    emit<"# we can build the block with.\n">(out);
    emit<"\n">(out);

    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s x unit\" }\n">(out, p);
    // The prefix is passed once for each %s. Dividing by the length means that the axis must not
    // be the zero vector.
    emit<"\texpression\t{ constant vector {\"%s x axis\"} / | constant vector {\"%s x axis\"} | }\n">(out, p, p);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s y normalized\" }\n">(out, p);
    emit<"\texpression\t{ constant vector {\"%s y axis\"} / | constant vector {\"%s y axis\"} | }\n">(out, p, p);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s y ortho x\" }\n">(out, p);
    // This expression spans two lines of output: the brace opened here is closed at the end of the
    // next one.
    emit<"\texpression\t{\tconstant vector {\"%s y normalized\"} - constant vector {\"%s x unit\"} *\n">(out, p, p);
    emit<"\t\t\t\t\t( constant vector {\"%s y normalized\"} * constant vector {\"%s x unit\"} ) }\n">(out, p, p);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s y unit\" }\n">(out, p);
    // Normalized a second time, because taking away the x part shortens the vector whenever the
    // axes are not orthogonal.
    emit<"\texpression\t{ constant vector {\"%s y ortho x\"} / | constant vector {\"%s y ortho x\"} | }\n">(out, p, p);
    emit<"}\n">(out);
    emit<"\n">(out);

    emit<"constant vector\n">(out);
    emit<"{\n">(out);
    emit<"\tname\t\t{ \"%s z unit\" }\n">(out, p);
    // No division is needed here, as the cross product of two orthogonal unit vectors already has
    // length 1. Swapping the operands would reverse the direction of z.
    emit<"\texpression\t{ constant vector {\"%s x unit\"} x constant vector {\"%s y unit\"} }\n">(out, p, p);
    emit<"}\n">(out);
    emit<"\n">(out);
}

}  // namespace

void write_opening(OutputSink& out, const RunParameters& run)
{
    // Built once and shared by all four writers, so the prefix is copied into padded storage a
    // single time.
    const Name p(run.prefix);
    write_settings_and_banner(out, p);
    write_definitions(out, p);
    write_templates(out, p);
    write_basis_calculations(out, p);
}

}  // namespace scene
