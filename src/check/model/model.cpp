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

namespace {

// The reserved words by length and first letter: at most two share a place.
struct WordIndex {
    std::uint8_t slot[11][26][2] = {};
    constexpr WordIndex()
    {
        for (int w = 1; w < word_count; ++w) {
            const std::string_view text = word_text[static_cast<std::size_t>(w)];
            auto& place = slot[text.size()][text[0] - 'a'];
            place[place[0] == 0 ? 0 : 1] = static_cast<std::uint8_t>(w);
        }
    }
};
constexpr WordIndex word_index{};

}  // namespace

Word word_of(std::string_view text)
{
    if (text.empty() || text.size() > 10 || text[0] < 'a' || text[0] > 'z') {
        return Word::other;
    }
    for (std::uint8_t w : word_index.slot[text.size()][text[0] - 'a']) {
        if (w != 0 && word_text[w] == text) {
            return static_cast<Word>(w);
        }
    }
    return Word::other;
}

void LineLog::push(Line line)
{
    if (count_ % stride == 0) {
        marks_.push_back(line);
        steps_.push_back(0);
    } else if (line >= last_ && line - last_ < 0xffff) {
        steps_.push_back(static_cast<std::uint16_t>(line - last_));
    } else {
        steps_.push_back(0xffff);
        far_.emplace_back(count_, line);
    }
    last_ = line;
    ++count_;
}

Line LineLog::at(std::uint64_t ordinal) const
{
    Line line = marks_[ordinal / stride];
    for (std::uint64_t k = ordinal / stride * stride + 1; k <= ordinal; ++k) {
        if (steps_[k] == 0xffff) {
            auto it = std::lower_bound(far_.begin(), far_.end(), std::pair<std::uint64_t, Line>{k, 0});
            line = it->second;
        } else {
            line += steps_[k];
        }
    }
    return line;
}

void LengthStats::add(double length)
{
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
    const std::size_t need = static_cast<std::size_t>(id) + 1;
    auto grow = [need](auto& records) {
        if (records.size() < need) {
            records.resize(need);
        }
    };
    switch (kind) {
    case Kind::constant_vector:
        grow(vector_constants);
        break;
    case Kind::constant_real:
        grow(real_constants);
        break;
    case Kind::template_object:
        grow(object_templates);
        break;
    case Kind::template_connection:
        grow(connection_templates);
        break;
    case Kind::object:
        grow(masses);
        break;
    case Kind::variable_vector:
        grow(variable_vectors);
        break;
    case Kind::vertex:
        grow(vertices);
        break;
    case Kind::template_triangle:
    case Kind::connection:
    case Kind::camera:
        break;
    }
    return id;
}

Line Model::depend_line(std::uint32_t triangle, int depend) const
{
    const Triangle& t = triangles[triangle];
    const std::uint8_t offset = t.depend_offset[depend];
    if (offset != Triangle::far_offset) {
        return t.line + offset;
    }
    return far_depend_lines.at(std::uint64_t{triangle} * 3 + static_cast<std::uint64_t>(depend));
}

void Model::set_depend_line(std::uint32_t triangle, int depend, Line line)
{
    Triangle& t = triangles[triangle];
    if (line - t.line < Triangle::far_offset) {
        t.depend_offset[depend] = static_cast<std::uint8_t>(line - t.line);
    } else {
        t.depend_offset[depend] = Triangle::far_offset;
        far_depend_lines[std::uint64_t{triangle} * 3 + static_cast<std::uint64_t>(depend)] = line;
    }
}

Id Model::spring_template(std::uint32_t ordinal) const
{
    auto after =
        std::upper_bound(spring_template_runs.begin(), spring_template_runs.end(), ordinal,
                         [](std::uint32_t o, const std::pair<std::uint32_t, Id>& run) { return o < run.first; });
    return after == spring_template_runs.begin() ? no_id : std::prev(after)->second;
}

void Model::add_spring_template(std::uint32_t ordinal, Id templ)
{
    if (spring_template_runs.empty() || spring_template_runs.back().second != templ) {
        spring_template_runs.emplace_back(ordinal, templ);
    }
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
