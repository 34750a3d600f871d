#include "check/verify/start_overlap.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "check/model/pair_map.hpp"
#include "check/verify/vertex_place.hpp"
#include "language/text_table.hpp"

namespace check {

namespace {

// A mass with a sphere: its place, its radius (> 0), the cell size of its
// level of the grid, 2^level, at least its diameter, and its cell there.
struct Sphere {
    Vec3 at;
    double radius = 0.0;
    Id object = no_id;
    std::uint32_t body = 0;
    int level = 0;
    std::array<std::int64_t, 3> cell{};
};

// The same cell, compared coordinate by coordinate (the grid's inner
// loops compare cells by the million).
bool same_cell(const std::array<std::int64_t, 3>& a, const std::array<std::int64_t, 3>& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Around one sphere, a query looks at no more spheres than this: spheres
// of a level whose cells are at least their diameter cannot lie apart in
// such numbers around one, so that many are a pile whose own queries find
// it overlapping, and the cost stays linear even for a pile.
constexpr std::uint32_t most_looked_at = 4096;

// A box, grown by the spheres' radii.
struct Box {
    Vec3 low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::infinity()};
    Vec3 high{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity()};
    void add(Vec3 p, double r)
    {
        low = {std::min(low.x, p.x - r), std::min(low.y, p.y - r), std::min(low.z, p.z - r)};
        high = {std::max(high.x, p.x + r), std::max(high.y, p.y + r), std::max(high.z, p.z + r)};
    }
    bool meets(const Box& o) const
    {
        return low.x <= o.high.x && o.low.x <= high.x && low.y <= o.high.y && o.low.y <= high.y && low.z <= o.high.z &&
               o.low.z <= high.z;
    }
    bool meets(Vec3 p, double r) const
    {
        return p.x + r >= low.x && p.x - r <= high.x && p.y + r >= low.y && p.y - r <= high.y && p.z + r >= low.z &&
               p.z - r <= high.z;
    }
};

// Every body's spheres, hashed by (body, level, cell) into buckets: a grid
// of one body's spheres of one size, the buckets of all in one table.
class SphereGrid {
public:
    explicit SphereGrid(std::vector<Sphere> spheres, std::size_t bodies);

    const std::vector<Sphere>& spheres() const { return spheres_; }
    const std::vector<std::uint32_t>& of_body(std::uint32_t body) const { return of_body_[body]; }
    const Box& box(std::uint32_t body) const { return boxes_[body]; }

    // Calls visit(j) for the spheres of `body` that may overlap sphere i,
    // until it returns true; true when it did.
    template <typename Visit>
    bool scan(std::uint32_t i, std::uint32_t body, Visit visit) const;
    // True when a sphere of `body` in sphere i's own cell of its level
    // overlaps it: a quick yes for scan()'s question whether any does.
    bool overlaps_in_own_cell(std::uint32_t i, std::uint32_t body) const;

private:
    std::uint64_t bucket(std::uint32_t body, int level, const std::array<std::int64_t, 3>& cell) const;
    std::int64_t cell_of(double x, double size) const { return static_cast<std::int64_t>(std::floor(x / size)); }

    std::vector<Sphere> spheres_;
    std::vector<std::uint32_t> start_;  // of each bucket in order_, and one past the last
    std::vector<std::uint32_t> order_;  // the spheres, bucket by bucket
    std::vector<std::vector<std::uint32_t>> of_body_;
    std::vector<std::vector<int>> levels_;  // of each body, ascending
    std::vector<Box> boxes_;
    std::uint64_t mask_ = 0;
};

SphereGrid::SphereGrid(std::vector<Sphere> spheres, std::size_t bodies)
    : spheres_(std::move(spheres)), of_body_(bodies), levels_(bodies), boxes_(bodies)
{
    // Cells no smaller than 2^-40 of the farthest coordinate, so that a
    // cell's index always fits.
    double farthest = 0.0;
    for (const Sphere& s : spheres_) {
        farthest = std::max({farthest, std::fabs(s.at.x), std::fabs(s.at.y), std::fabs(s.at.z)});
    }
    int least_level = std::numeric_limits<int>::min();
    if (farthest > 0.0) {
        std::frexp(std::ldexp(farthest, -40), &least_level);
    }
    std::uint64_t size = 16;
    while (size < 2 * spheres_.size()) {
        size *= 2;
    }
    mask_ = size - 1;
    std::vector<std::uint32_t> of_sphere(spheres_.size());
    start_.assign(size + 1, 0);
    for (std::uint32_t i = 0; i < spheres_.size(); ++i) {
        Sphere& s = spheres_[i];
        int level = 0;
        std::frexp(2.0 * s.radius, &level);  // 2^level >= 2 r
        s.level = std::max(level, least_level);
        const double cell = std::ldexp(1.0, s.level);
        s.cell = {cell_of(s.at.x, cell), cell_of(s.at.y, cell), cell_of(s.at.z, cell)};
        of_sphere[i] = static_cast<std::uint32_t>(bucket(s.body, s.level, s.cell));
        ++start_[of_sphere[i] + 1];
        of_body_[s.body].push_back(i);
        boxes_[s.body].add(s.at, s.radius);
        std::vector<int>& levels = levels_[s.body];
        if (std::find(levels.begin(), levels.end(), s.level) == levels.end()) {
            levels.insert(std::upper_bound(levels.begin(), levels.end(), s.level), s.level);
        }
    }
    for (std::size_t b = 0; b < size; ++b) {
        start_[b + 1] += start_[b];
    }
    order_.resize(spheres_.size());
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    for (std::uint32_t i = 0; i < spheres_.size(); ++i) {
        order_[next[of_sphere[i]]++] = i;
    }
}

std::uint64_t SphereGrid::bucket(std::uint32_t body, int level, const std::array<std::int64_t, 3>& cell) const
{
    std::uint64_t h = mix_bits((std::uint64_t{body} << 16) ^ static_cast<std::uint16_t>(level));
    for (const std::int64_t c : cell) {
        h = mix_bits(h ^ static_cast<std::uint64_t>(c));
    }
    return h & mask_;
}

template <typename Visit>
bool SphereGrid::scan(std::uint32_t i, std::uint32_t body, Visit visit) const
{
    const Sphere& s = spheres_[i];
    std::uint32_t looked_at = 0;
    // A sphere of a level no smaller than its own: the other's radius is at
    // most half the cell, and the cells within reach at most three a side.
    const std::vector<int>& levels = levels_[body];
    for (auto level = std::lower_bound(levels.begin(), levels.end(), s.level); level != levels.end(); ++level) {
        const double cell = std::ldexp(1.0, *level), reach = s.radius + cell / 2.0;
        const std::int64_t low[3] = {
            cell_of(s.at.x - reach, cell), cell_of(s.at.y - reach, cell), cell_of(s.at.z - reach, cell)};
        const std::int64_t high[3] = {
            cell_of(s.at.x + reach, cell), cell_of(s.at.y + reach, cell), cell_of(s.at.z + reach, cell)};
        for (std::int64_t x = low[0]; x <= high[0]; ++x) {
            for (std::int64_t y = low[1]; y <= high[1]; ++y) {
                for (std::int64_t z = low[2]; z <= high[2]; ++z) {
                    const std::array<std::int64_t, 3> at{x, y, z};
                    const std::uint64_t b = bucket(body, *level, at);
                    for (std::uint32_t k = start_[b]; k < start_[b + 1]; ++k) {
                        const std::uint32_t j = order_[k];
                        // Another grid's sphere, or another cell's, in the
                        // same bucket: passed over, so that what a scan
                        // meets, in what order, and what it counts against
                        // the most it looks at do not hang on the hashing.
                        if (spheres_[j].body != body || spheres_[j].level != *level ||
                            !same_cell(spheres_[j].cell, at)) {
                            continue;
                        }
                        if (visit(j)) {
                            return true;
                        }
                        if (++looked_at >= most_looked_at) {
                            return false;
                        }
                    }
                }
            }
        }
    }
    return false;
}

// The distance of two spheres' centres, and true when they overlap.
bool overlap(const Sphere& a, const Sphere& b, double& distance)
{
    distance = length_of(a.at - b.at);
    return distance < a.radius + b.radius;
}

bool SphereGrid::overlaps_in_own_cell(std::uint32_t i, std::uint32_t body) const
{
    const Sphere& s = spheres_[i];
    const std::uint64_t b = bucket(body, s.level, s.cell);
    double distance = 0.0;
    for (std::uint32_t k = start_[b]; k < start_[b + 1]; ++k) {
        const Sphere& other = spheres_[order_[k]];
        if (other.body == body && other.level == s.level && same_cell(other.cell, s.cell) &&
            overlap(s, other, distance)) {
            return true;
        }
    }
    return false;
}

std::string body_text(const SceneBodies& scene, std::uint32_t body)
{
    return scene.bodies[body].templ == no_id ? std::string("the masses of no template")
                                             : "body " + quoted(scene.bodies[body].name);
}

std::vector<Sphere> spheres_of(const Model& model, const SceneBodies& scene)
{
    std::vector<Sphere> spheres;
    const NameTable& objects = model.names[Kind::object];
    for (Id id = 0; id < objects.size(); ++id) {
        if (!objects.defined(id) || scene.of_mass[id] == SceneBodies::none) {
            continue;
        }
        const Vec3* at = known_position(model, id);
        const Cell* radius = model.object_field(id, TemplateField::radius);
        // A radius beyond 2^1000 (some 1e301) has no cell a double can
        // hold twice over; such a sphere is no sphere of a body.
        if (at != nullptr && radius != nullptr && radius->known() && radius->value.v.x > 0.0 &&
            radius->value.v.x < std::ldexp(1.0, 1000)) {
            spheres.push_back({*at, radius->value.v.x, id, scene.of_mass[id], 0});
        }
    }
    return spheres;
}

}  // namespace

void check_start_overlap(const Model& model, const SceneBodies& scene, const std::vector<bool>& radius_warned,
                         Diagnostics& diagnostics)
{
    const SphereGrid grid(spheres_of(model, scene), scene.bodies.size());
    const std::vector<Sphere>& spheres = grid.spheres();
    if (spheres.size() < 2) {
        return;
    }
    const NameTable& objects = model.names[Kind::object];
    const bool several = scene.bodies.size() > 1;
    const auto report = [&](Diag id, std::uint32_t i, std::uint32_t j, double distance) {
        const Sphere &a = spheres[i], &b = spheres[j];
        const Line line = model.masses[a.object].line;
        if (!diagnostics.wants_message()) {
            diagnostics.emit(id, line, {});  // counted only: a pile of bodies has a warning for every pair
            return;
        }
        const double sum = a.radius + b.radius;
        const std::string d = brief_apart(distance, sum), s = brief_apart(sum, distance);
        if (id == Diag::unjoined_spheres_overlap) {
            diagnostics.report<Diag::unjoined_spheres_overlap>(
                line, quoted(objects.name(a.object)), quoted(objects.name(b.object)),
                several ? " of " + body_text(scene, a.body) : std::string(), d, s);
        } else {
            diagnostics.report<Diag::bodies_overlap>(line, body_text(scene, a.body), body_text(scene, b.body),
                                                     quoted(objects.name(a.object)), quoted(objects.name(b.object)), d,
                                                     s);
        }
    };

    // Within each body: the first pair that no spring joins.
    for (std::uint32_t body = 0; body < scene.bodies.size(); ++body) {
        if (body < radius_warned.size() && radius_warned[body]) {
            continue;
        }
        for (const std::uint32_t i : grid.of_body(body)) {
            std::uint32_t found = 0;
            double distance = 0.0;
            const bool any = grid.scan(i, body, [&](std::uint32_t j) {
                if (j == i || !overlap(spheres[i], spheres[j], distance) ||
                    model.springs.find(pair_key(spheres[i].object, spheres[j].object)) != nullptr) {
                    return false;
                }
                found = j;
                return true;
            });
            if (any) {
                report(Diag::unjoined_spheres_overlap, i, found, distance);
                break;
            }
        }
    }

    // The first overlapping pair of spheres of bodies x and y, looked for
    // from the spheres of each that stand in the other's box, the smaller
    // spheres finding the larger.
    // Each body's first sphere, side by side.
    std::vector<Sphere> first_spheres(scene.bodies.size());
    for (std::uint32_t b = 0; b < scene.bodies.size(); ++b) {
        if (!grid.of_body(b).empty()) {
            first_spheres[b] = spheres[grid.of_body(b).front()];
        }
    }
    const auto meet_pair = [&](std::uint32_t x, std::uint32_t y) {
        // A warning that is only counted needs no more than that some pair
        // overlaps: the bodies' first spheres (bodies piled in one place
        // start alike), or one in a sphere's own cell, most often.
        if (!diagnostics.wants_message()) {
            double apart = 0.0;
            if (overlap(first_spheres[x], first_spheres[y], apart)) {
                diagnostics.emit(Diag::bodies_overlap, model.masses[first_spheres[x].object].line, {});
                return;
            }
            for (const std::uint32_t i : grid.of_body(x)) {
                if (grid.overlaps_in_own_cell(i, y)) {
                    diagnostics.emit(Diag::bodies_overlap, model.masses[spheres[i].object].line, {});
                    return;
                }
            }
        }
        std::uint32_t first = 0, second = 0;
        double distance = 0.0;
        const auto look = [&](std::uint32_t from, std::uint32_t into) {
            for (const std::uint32_t i : grid.of_body(from)) {
                if (!grid.box(into).meets(spheres[i].at, spheres[i].radius)) {
                    continue;
                }
                const bool any = grid.scan(i, into, [&](std::uint32_t j) {
                    if (!overlap(spheres[i], spheres[j], distance)) {
                        return false;
                    }
                    first = std::min(i, j);
                    second = std::max(i, j);
                    return true;
                });
                if (any) {
                    return true;
                }
            }
            return false;
        };
        if (look(x, y) || look(y, x)) {
            overlap(spheres[first], spheres[second], distance);
            report(Diag::bodies_overlap, first, second, distance);
        }
    };
    // Between bodies whose boxes meet, found by sweeping the boxes along x.
    std::vector<std::uint32_t> by_low_x;
    for (std::uint32_t b = 0; b < scene.bodies.size(); ++b) {
        if (!grid.of_body(b).empty()) {
            by_low_x.push_back(b);
        }
    }
    std::stable_sort(by_low_x.begin(), by_low_x.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return grid.box(a).low.x < grid.box(b).low.x; });
    // The pairs whose boxes meet, each under its first body (`start` of
    // each body into `later`), counted by one sweep and placed by another:
    // bodies piled in one place meet in every pair, and sorting the pairs
    // as pairs would cost more than finding them.
    const std::size_t count = scene.bodies.size();
    std::vector<std::size_t> start(count + 1, 0);
    std::vector<std::uint32_t> later;
    std::vector<Box> boxes;
    boxes.reserve(by_low_x.size());
    for (const std::uint32_t b : by_low_x) {
        boxes.push_back(grid.box(b));
    }
    const auto sweep = [&](const auto& meet) {
        for (std::size_t n = 0; n < boxes.size(); ++n) {
            for (std::size_t m = n + 1; m < boxes.size() && boxes[m].low.x <= boxes[n].high.x; ++m) {
                if (boxes[n].meets(boxes[m])) {
                    meet(std::min(by_low_x[n], by_low_x[m]), std::max(by_low_x[n], by_low_x[m]));
                }
            }
        }
    };
    sweep([&](std::uint32_t a, std::uint32_t) { ++start[a + 1]; });
    for (std::size_t b = 0; b < count; ++b) {
        start[b + 1] += start[b];
    }
    later.resize(start[count]);
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    sweep([&](std::uint32_t a, std::uint32_t b) { later[next[a]++] = b; });
    for (std::uint32_t x = 0; x < count; ++x) {
        const auto first_later = later.begin() + static_cast<std::ptrdiff_t>(start[x]);
        const auto end_later = later.begin() + static_cast<std::ptrdiff_t>(start[x + 1]);
        if (!std::is_sorted(first_later, end_later)) {  // bodies in one place come in order
            std::sort(first_later, end_later);
        }
    }
    for (std::uint32_t x = 0; x < count; ++x) {
        for (std::size_t k = start[x]; k < start[x + 1]; ++k) {
            meet_pair(x, later[k]);
        }
    }
}

}  // namespace check
