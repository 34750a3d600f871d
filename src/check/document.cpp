/*
 * Gives readable wording for kinds and types, gathers figures on spring lengths, and keeps the
 * document's records in step with its names. Names are interned through the document rather than
 * straight into a name table, so that an id of a kind with records kept by name can index them at
 * once.
 */
#include "check/document.hpp"

namespace check {

const char* kind_name(Kind kind)
{
    switch (kind) {
    case Kind::constant_vector:
        return "constant vector";
    case Kind::constant_real:
        return "constant real";
    case Kind::template_object:
        return "template object";
    case Kind::template_connection:
        return "template connection";
    case Kind::template_triangle:
        return "template triangle";
    case Kind::object:
        return "object";
    case Kind::connection:
        return "connection";
    case Kind::variable_vector:
        return "variable vector";
    case Kind::vertex:
        return "vertex";
    case Kind::camera:
        return "camera";
    }
    return "item";
}

const char* type_name(Type type)
{
    switch (type) {
    case Type::real:
        return "a real";
    case Type::vector:
        return "a vector";
    case Type::truth:
        return "a truth value";
    case Type::error:
        return "an ill-formed value";
    }
    return "a value";
}

void SpringStats::add(double length)
{
    // The first length sets both bounds, since the initial 0.0 was never measured. Lengths 2, 0.5
    // and 3 leave least 0.5, greatest 3 and sum 5.5.
    if (measured == 0 || length < least) {
        least = length;
    }
    if (measured == 0 || length > greatest) {
        greatest = length;
    }
    sum += length;
    ++measured;
}

std::uint32_t Document::intern(Kind kind, std::string_view name)
{
    NameTable& t = table(kind);
    std::uint32_t id = t.intern(name);
    // The records kept per name of this kind grow with its table.
    const std::size_t n = t.size();
    const auto cover = [n](auto& records) {
        // Growing can move the vector, so a reference to a record must not be held across
        // intern().
        if (records.size() < n) {
            records.resize(n);
        }
    };
    switch (kind) {
    case Kind::constant_vector:
        cover(vector_constants);
        break;
    case Kind::constant_real:
        cover(real_constants);
        break;
    case Kind::template_object:
        cover(template_fields);
        break;
    case Kind::object:
        cover(positions);
        break;
    case Kind::variable_vector:
        cover(variable_vectors);
        break;
    case Kind::vertex:
        cover(vertices);
        break;
    // The other kinds have no vector here that is indexed by name id.
    default:
        break;
    }
    return id;
}

}  // namespace check
