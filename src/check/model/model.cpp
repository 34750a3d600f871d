/*
 * Keeps what is read from a document in compact tables and answers lookups on them. Names become
 * ids, and interning one grows the table of its kind so that the id can index it directly.
 * Connection lines, depend lines and spring templates are packed as steps, offsets and runs, with
 * side tables for distances that do not fit. Those packed forms rely on entries arriving in
 * ordinal order. Field lookups take an object's or spring's own value before its template's.
 */
#include "check/model/model.hpp"

#include <algorithm>

namespace check {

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
        break;
    }
    return "an ill-typed value";
}

void LineLog::push(Line line)
{
    if (count_ % stride == 0) {
        marks_.push_back(line);
        // A placeholder that keeps steps_ indexed by ordinal; at() starts from the mark and does
        // not read it.
        steps_.push_back(0);
    } else if (line >= last_ && line - last_ < 0xffff) {
        steps_.push_back(static_cast<std::uint16_t>(line - last_));
    } else {
        steps_.push_back(0xffff);
        // count_ is still this line's own ordinal here. It only rises, which keeps far_ sorted for
        // the binary search in at().
        far_.emplace_back(count_, line);
    }
    last_ = line;
    ++count_;
}

// The ordinal must be below size(). For 258 it starts from marks_[1], the line of ordinal 256, and
// applies steps 257 and 258, so a lookup walks at most 255 steps.
Line LineLog::at(std::uint64_t ordinal) const
{
    Line line = marks_[ordinal / stride];
    for (std::uint64_t k = ordinal / stride * stride + 1; k <= ordinal; ++k) {
        if (steps_[k] == 0xffff) {
            auto it = std::lower_bound(far_.begin(), far_.end(), std::pair<std::uint64_t, Line>{k, 0});
            // A far line replaces the running value, since push() measured the next step from it.
            line = it->second;
        } else {
            line += steps_[k];
        }
    }
    return line;
}

void LengthStats::add(double length)
{
    // The first length must overwrite the initial zeros, or `least` would stay 0 for positive
    // lengths.
    if (measured == 0) {
        least = greatest = length;
    } else {
        least = std::min(least, length);
        greatest = std::max(greatest, length);
    }
    sum += length;
    ++measured;
}

Id Model::intern(Kind kind, std::string_view name)
{
    const Id id = names[kind].intern(name);
    grow(kind, id);
    return id;
}

// An id that already has its record changes nothing. Resizing a std::vector table may move its
// records, so a pointer from cell() must not be held across an intern of the same kind.
void Model::grow(Kind kind, Id id)
{
    const std::size_t need = static_cast<std::size_t>(id) + 1;
    auto grow_to = [need](auto& records) {
        if (records.size() < need) {
            records.resize(need);
        }
    };
    switch (kind) {
    case Kind::constant_vector:
        grow_to(vector_constants);
        break;
    case Kind::constant_real:
        grow_to(real_constants);
        break;
    case Kind::template_object:
        grow_to(object_templates);
        break;
    case Kind::template_connection:
        grow_to(connection_templates);
        break;
    case Kind::object:
        grow_to(masses);
        break;
    case Kind::variable_vector:
        grow_to(variable_vectors);
        break;
    case Kind::vertex:
        grow_to(vertices);
        break;
    case Kind::template_triangle:
    case Kind::connection:
    case Kind::camera:
        break;
    }
}

std::uint32_t Model::add_triangle(const Triangle& tri, const Line* depend_lines)
{
    const auto index = static_cast<std::uint32_t>(corners.size());
    corners.push_back({tri.vertex[0], tri.vertex[1], tri.vertex[2]});
    if (!keep_triangles && triangles.empty() && triangle_arrives && triangle_arrives(tri, depend_lines, index)) {
        return index;
    }
    // The first kept triangle fixes the base that triangle() subtracts. From then on `triangles`
    // is not empty, so triangle_arrives is not asked again and the kept indices have no gaps.
    if (triangles.empty()) {
        triangles_from = index;
    }
    Triangle& t = triangles.push_back(tri);
    for (std::uint32_t d = 0; d < tri.depend_count; ++d) {
        const Line line = depend_lines[d];
        // The value 0xff is the marker, so 254 is the largest distance stored in place. A farther
        // line is keyed by index * 3 + d: depend 2 of triangle 7 has key 23.
        if (line - t.line < Triangle::far_offset) {
            t.depend_offset[d] = static_cast<std::uint8_t>(line - t.line);
        } else {
            t.depend_offset[d] = Triangle::far_offset;
            far_depend_lines[std::uint64_t{index} * 3 + d] = line;
        }
    }
    return index;
}

// The triangle must be a kept one and `depend` below its depend_count.
Line Model::depend_line(std::uint32_t index, int depend) const
{
    const Triangle& t = triangle(index);
    const std::uint8_t offset = t.depend_offset[depend];
    if (offset != Triangle::far_offset) {
        return t.line + offset;
    }
    return far_depend_lines.at(std::uint64_t{index} * 3 + static_cast<std::uint64_t>(depend));
}

// With runs (0, A) and (5, B), ordinal 4 finds the run at 5 and steps back to A, while 5 finds the
// end and steps back to B. An ordinal before the first run gives no_id.
Id Model::spring_template(std::uint32_t ordinal) const
{
    auto after =
        std::upper_bound(spring_template_runs.begin(), spring_template_runs.end(), ordinal,
                         [](std::uint32_t o, const std::pair<std::uint32_t, Id>& run) { return o < run.first; });
    return after == spring_template_runs.begin() ? no_id : std::prev(after)->second;
}

// Ordinals must come in rising order for the search above. A spring that starts no run reads as
// having the template of the run before it.
void Model::add_spring_template(std::uint32_t ordinal, Id templ)
{
    if (spring_template_runs.empty() || spring_template_runs.back().second != templ) {
        spring_template_runs.emplace_back(ordinal, templ);
    }
}

std::uint32_t Model::own_object_fields(Id object)
{
    // The size before the push is the place a new record will take; an existing entry keeps its
    // own index. An index stays valid when own_objects grows, unlike a reference.
    auto [found, added] = own_object_index.try_emplace(object, static_cast<std::uint32_t>(own_objects.size()));
    if (added) {
        own_objects.push_back({object, {}});
    }
    return found->second;
}

std::uint32_t Model::own_spring_fields(std::uint32_t spring, std::string_view name)
{
    auto [found, added] = own_spring_index.try_emplace(spring, static_cast<std::uint32_t>(own_springs.size()));
    if (added) {
        // The name is stored only when the record is made; later calls for the same spring leave
        // it alone.
        own_springs.push_back({spring, std::string(name), {}});
    }
    return found->second;
}

namespace {

// The cell of field `f` that a record of own fields gives, if it gives one.
template <typename Own, typename Key>
const Cell* own_field(const std::unordered_map<Key, std::uint32_t>& index, const std::vector<Own>& records, Key key,
                      std::size_t f)
{
    if (index.empty()) {
        return nullptr;
    }
    const auto own = index.find(key);
    if (own == index.end()) {
        return nullptr;
    }
    const Cell& cell = records[own->second].field[f];
    // Unsettled means not given, which sends the caller on to the template. A settled cell whose
    // evaluation failed is still returned, so the template does not stand in for it.
    return cell.settled ? &cell : nullptr;
}

}  // namespace

const Cell* Model::object_field(Id object, TemplateField field) const
{
    const auto f = static_cast<std::size_t>(field);
    if (const Cell* own = own_field(own_object_index, own_objects, object, f)) {
        return own;
    }
    const Id templ = masses[object].templ;
    // A template may be referred to without being defined, and then it gives null. The cell
    // returned below may still hold a failed value, so test known() before using it.
    if (templ == no_id || !names[Kind::template_object].defined(templ)) {
        return nullptr;
    }
    return &object_templates[templ].field[f];
}

const Cell* Model::spring_field(std::uint32_t spring, SpringField field) const
{
    const auto f = static_cast<std::size_t>(field);
    if (const Cell* own = own_field(own_spring_index, own_springs, spring, f)) {
        return own;
    }
    const Id templ = spring_template(spring);
    if (templ == no_id || !names[Kind::template_connection].defined(templ)) {
        return nullptr;
    }
    return &connection_templates[templ].field[f];
}

Cell* Model::cell(Kind kind, Id id)
{
    if (kind == Kind::constant_vector) {
        return &vector_constants[id];
    }
    if (kind == Kind::constant_real) {
        return &real_constants[id];
    }
    return nullptr;
}

}  // namespace check
