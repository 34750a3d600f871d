#include "check/simulate/motion.hpp"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <numeric>
#include <thread>

#include "language/cpus.hpp"

namespace check {

namespace {

// The masses are summed over, and handed to threads, in blocks of this
// many; the triangles likewise.
constexpr std::size_t masses_per_block = 256;
constexpr std::size_t triangles_per_block = 1024;
// A mass of more spring ends than this gathers them in segments of this
// many, each on the thread the partition gives it, and the segments' sums
// are added in their order once the step's threads are done.
constexpr std::uint32_t ends_per_segment = 2048;

constexpr double infinity = std::numeric_limits<double>::infinity();

// What one block of masses gives a step: its share of the energy, the sum
// of its new positions, and the spring ends nearest and farthest in
// length over rest length (as rest over length, which the step has).
struct alignas(64) MassBlock {
    double kinetic = 0.0;    // sum of m v^2
    double potential = 0.0;  // sum over spring ends of k (L - L0)^2
    double sx = 0.0, sy = 0.0, sz = 0.0;
    double least = infinity;                                                  // of L0 / L: the most stretched
    double most = 0.0;                                                        // of L0 / L: the most compressed
    std::uint32_t least_at = MotionWatch::none, most_at = MotionWatch::none;  // spring ends
};

// One segment of the spring ends of a mass of many.
struct alignas(64) Segment {
    std::uint32_t mass = 0, begin = 0, end = 0;
    double fx = 0.0, fy = 0.0, fz = 0.0, potential = 0.0, least = infinity, most = 0.0;
};

struct alignas(64) TriangleBlock {
    std::uint64_t turned = 0;
    std::uint32_t first = MotionWatch::none;
};

// The length of a spring end's spring and rest length over it, as the
// step and the search for a spring end both work them out.
struct EndLength {
    double length, inverse;
};

inline EndLength end_length(double dx, double dy, double dz)
{
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    return {length, 1.0 / length};
}

}  // namespace

struct Motion::Impl {
    // The state the step makes, swapped with the body's after each step.
    std::vector<double> x, y, z, vx, vy, vz;
    std::vector<double> step_over_mass;  // dt / m
    // Each mass's spring ends, in the order of their springs: the ends of
    // mass i are first[i] up to first[i + 1], each with the other mass,
    // the rest length and (unless every spring has the same) the k and
    // damp.
    std::vector<std::uint32_t> first, other, spring_of;
    std::vector<double> rest, k, damp;
    bool same_springs = true;
    double same_k = 0.0, same_damp = 0.0;
    // The triangles that faced away from the centroid at the start.
    std::vector<std::uint8_t> outward;
    double cx = 0.0, cy = 0.0, cz = 0.0;  // the centroid of the state the step starts from

    std::vector<MassBlock> mass_blocks;
    std::vector<TriangleBlock> triangle_blocks;
    // The segments of the masses of many spring ends, mass by mass.
    std::vector<Segment> segments;
    // The blocks of each thread: thread t has mass blocks
    // mass_split[t] up to mass_split[t + 1], and segments and triangle
    // blocks likewise.
    std::vector<std::size_t> mass_split, segment_split, triangle_split;
    std::uint64_t target = 0;  // the steps to have run when the run stops
    const std::function<bool(std::uint64_t)>* after_step = nullptr;
    bool stop = false;
};

namespace {

// The forces of a run of a mass's spring ends on it, with their share of
// the potential energy and the least and most of rest length over length.
struct Gathered {
    double fx = 0.0, fy = 0.0, fz = 0.0, potential = 0.0, least = infinity, most = 0.0;
};

template <bool same_springs>
Gathered gather(const MovingBody& body, const Motion::Impl& m, std::size_t i, std::uint32_t begin, std::uint32_t end)
{
    const double* x = body.x.data();
    const double* y = body.y.data();
    const double* z = body.z.data();
    const double* vx = body.vx.data();
    const double* vy = body.vy.data();
    const double* vz = body.vz.data();
    const std::uint32_t* other = m.other.data();
    const double* rest = m.rest.data();
    const double* ks = m.k.data();
    const double* damps = m.damp.data();
    const double xi = x[i], yi = y[i], zi = z[i], vxi = vx[i], vyi = vy[i], vzi = vz[i];
    Gathered g;
    for (std::uint32_t j = begin; j < end; ++j) {
        const std::uint32_t n = other[j];
        const double dx = x[n] - xi, dy = y[n] - yi, dz = z[n] - zi;
        const EndLength l = end_length(dx, dy, dz);
        const double k = same_springs ? m.same_k : ks[j];
        const double damp = same_springs ? m.same_damp : damps[j];
        const double stretch = l.length - rest[j];
        const double lengthening = ((vx[n] - vxi) * dx + (vy[n] - vyi) * dy + (vz[n] - vzi) * dz) * l.inverse;
        const double pull = (k * stretch + damp * lengthening) * l.inverse;
        g.fx += pull * dx;
        g.fy += pull * dy;
        g.fz += pull * dz;
        g.potential += k * stretch * stretch;
        const double over = rest[j] * l.inverse;
        g.least = std::min(g.least, over);
        g.most = std::max(g.most, over);
    }
    return g;
}

// The first of the spring ends from `begin` up to `end` of mass i whose
// rest length over length is `value`.
std::uint32_t end_at(const MovingBody& body, const Motion::Impl& m, std::size_t i, std::uint32_t begin,
                     std::uint32_t end, double value)
{
    for (std::uint32_t j = begin; j < end; ++j) {
        const std::uint32_t n = m.other[j];
        if (m.rest[j] * end_length(body.x[n] - body.x[i], body.y[n] - body.y[i], body.z[n] - body.z[i]).inverse ==
            value) {
            return j;
        }
    }
    return begin;
}

// Moves mass i by the forces gathered on it, into the state the step makes.
void move_mass(const MovingBody& body, Motion::Impl& m, double dt, std::size_t i, const Gathered& g, MassBlock& out)
{
    const double vxi = body.vx[i], vyi = body.vy[i], vzi = body.vz[i], air = body.air;
    out.potential += g.potential;
    out.kinetic += body.mass[i] * (vxi * vxi + vyi * vyi + vzi * vzi);
    const double a = m.step_over_mass[i];
    const double nvx = vxi + a * (g.fx - air * vxi);
    const double nvy = vyi + a * (g.fy - air * vyi);
    const double nvz = vzi + a * (g.fz - air * vzi);
    m.vx[i] = nvx;
    m.vy[i] = nvy;
    m.vz[i] = nvz;
    m.x[i] = body.x[i] + dt * nvx;
    m.y[i] = body.y[i] + dt * nvy;
    m.z[i] = body.z[i] + dt * nvz;
    out.sx += m.x[i];
    out.sy += m.y[i];
    out.sz += m.z[i];
}

// Keeps the extremes of `g` in `out` where they beat its own; `at` finds
// the spring end of an extreme.
template <typename At>
void keep_extremes(const Gathered& g, MassBlock& out, const At& at)
{
    if (g.least < out.least) {
        out.least = g.least;
        out.least_at = at(g.least);
    }
    if (g.most > out.most) {
        out.most = g.most;
        out.most_at = at(g.most);
    }
}

template <bool same_springs>
void move_block(const MovingBody& body, Motion::Impl& m, double dt, std::size_t block)
{
    MassBlock out;
    const std::size_t begin = block * masses_per_block, end = std::min(begin + masses_per_block, body.masses());
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t from = m.first[i], to = m.first[i + 1];
        if (to - from > ends_per_segment) {
            continue;  // a mass of many springs, moved once its segments are summed
        }
        const Gathered g = gather<same_springs>(body, m, i, from, to);
        keep_extremes(g, out, [&](double value) { return end_at(body, m, i, from, to, value); });
        move_mass(body, m, dt, i, g, out);
    }
    m.mass_blocks[block] = out;
}

// Whether triangle t faces away from the centroid (cx, cy, cz).
bool faces_out(const MovingBody& body, std::size_t t, double cx, double cy, double cz)
{
    const std::uint32_t* c = &body.corners[3 * t];
    const double ax = body.x[c[0]], ay = body.y[c[0]], az = body.z[c[0]];
    const double ux = body.x[c[1]] - ax, uy = body.y[c[1]] - ay, uz = body.z[c[1]] - az;
    const double wx = body.x[c[2]] - ax, wy = body.y[c[2]] - ay, wz = body.z[c[2]] - az;
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    const double mx = (ax + body.x[c[1]] + body.x[c[2]]) / 3.0 - cx;
    const double my = (ay + body.y[c[1]] + body.y[c[2]]) / 3.0 - cy;
    const double mz = (az + body.z[c[1]] + body.z[c[2]]) / 3.0 - cz;
    return nx * mx + ny * my + nz * mz > 0.0;
}

void look_at_triangles(const MovingBody& body, Motion::Impl& m, std::size_t block)
{
    TriangleBlock out;
    const std::size_t begin = block * triangles_per_block,
                      end = std::min(begin + triangles_per_block, body.triangles());
    for (std::size_t t = begin; t < end; ++t) {
        if (m.outward[t] != 0 && !faces_out(body, t, m.cx, m.cy, m.cz)) {
            ++out.turned;
            out.first = std::min(out.first, static_cast<std::uint32_t>(t));
        }
    }
    m.triangle_blocks[block] = out;
}

// Splits `blocks` blocks among `threads` threads, each a run of blocks of
// about the same weight; `weight(b)` is the work of block b.
template <typename Weight>
std::vector<std::size_t> split(std::size_t blocks, unsigned threads, Weight weight)
{
    std::vector<double> before(blocks + 1, 0.0);
    for (std::size_t b = 0; b < blocks; ++b) {
        before[b + 1] = before[b] + weight(b);
    }
    std::vector<std::size_t> at(threads + 1, blocks);
    at[0] = 0;
    for (unsigned t = 1; t < threads; ++t) {
        const double share = before[blocks] * t / threads;
        at[t] = static_cast<std::size_t>(std::lower_bound(before.begin(), before.end(), share) - before.begin());
        at[t] = std::clamp(at[t], at[t - 1], blocks);
    }
    return at;
}

}  // namespace

Motion::Motion(MovingBody body, double dt) : body_(std::move(body)), dt_(dt), impl_(std::make_unique<Impl>())
{
    Impl& m = *impl_;
    const std::size_t masses = body_.masses(), springs = body_.springs();
    m.x.resize(masses);
    m.y.resize(masses);
    m.z.resize(masses);
    m.vx.resize(masses);
    m.vy.resize(masses);
    m.vz.resize(masses);
    m.step_over_mass.resize(masses);
    for (std::size_t i = 0; i < masses; ++i) {
        m.step_over_mass[i] = dt / body_.mass[i];
    }
    // Each mass's spring ends, by counting then placing, in spring order.
    m.first.assign(masses + 1, 0);
    for (const std::uint32_t end : body_.ends) {
        ++m.first[end + 1];
    }
    std::partial_sum(m.first.begin(), m.first.end(), m.first.begin());
    std::vector<std::uint32_t> placed(m.first.begin(), m.first.end() - 1);
    m.other.resize(2 * springs);
    m.spring_of.resize(2 * springs);
    m.rest.resize(2 * springs);
    for (std::size_t s = 0; s < springs; ++s) {
        for (int side = 0; side < 2; ++side) {
            const std::uint32_t j = placed[body_.ends[2 * s + side]]++;
            m.other[j] = body_.ends[2 * s + 1 - side];
            m.spring_of[j] = static_cast<std::uint32_t>(s);
            m.rest[j] = body_.rest[s];
        }
    }
    if (springs != 0) {
        m.same_k = body_.k[0];
        m.same_damp = body_.damp[0];
    }
    for (std::size_t s = 0; s < springs; ++s) {
        m.same_springs = m.same_springs && body_.k[s] == m.same_k && body_.damp[s] == m.same_damp;
    }
    if (!m.same_springs) {
        m.k.resize(2 * springs);
        m.damp.resize(2 * springs);
        for (std::size_t j = 0; j < 2 * springs; ++j) {
            m.k[j] = body_.k[m.spring_of[j]];
            m.damp[j] = body_.damp[m.spring_of[j]];
        }
    }
    for (std::size_t i = 0; i < masses; ++i) {
        m.cx += body_.x[i];
        m.cy += body_.y[i];
        m.cz += body_.z[i];
    }
    const double count = masses == 0 ? 1.0 : static_cast<double>(masses);
    m.cx /= count;
    m.cy /= count;
    m.cz /= count;
    m.outward.resize(body_.triangles());
    for (std::size_t t = 0; t < body_.triangles(); ++t) {
        m.outward[t] = faces_out(body_, t, m.cx, m.cy, m.cz) ? 1 : 0;
    }
    for (std::size_t i = 0; i < masses; ++i) {
        for (std::uint32_t j = m.first[i]; m.first[i + 1] - m.first[i] > ends_per_segment && j < m.first[i + 1];
             j += ends_per_segment) {
            Segment segment;
            segment.mass = static_cast<std::uint32_t>(i);
            segment.begin = j;
            segment.end = std::min(j + ends_per_segment, m.first[i + 1]);
            m.segments.push_back(segment);
        }
    }
    // The last block's sums are those of the masses of many ends.
    m.mass_blocks.resize((masses + masses_per_block - 1) / masses_per_block + 1);
    m.triangle_blocks.resize((body_.triangles() + triangles_per_block - 1) / triangles_per_block);
}

Motion::~Motion() = default;

std::uint64_t Motion::bytes_per_step() const
{
    const Impl& m = *impl_;
    const std::uint64_t masses = body_.masses(), ends = m.other.size();
    // Read: the state and dt / m, each mass's first end; written: the new
    // state. By spring end: the other mass and rest length, k and damp
    // where they differ. By triangle: its corners and whether it faced out.
    const std::uint64_t by_mass = masses * (6 * 8 + 8 + 4 + 6 * 8);
    const std::uint64_t by_end = ends * (4 + 8 + (m.same_springs ? 0 : 16));
    const std::uint64_t by_triangle = body_.triangles() * (3 * 4 + 1);
    return by_mass + by_end + by_triangle;
}

void Motion::pass(unsigned thread)
{
    Impl& m = *impl_;
    for (std::size_t b = m.mass_split[thread]; b < m.mass_split[thread + 1]; ++b) {
        if (m.same_springs) {
            move_block<true>(body_, m, dt_, b);
        } else {
            move_block<false>(body_, m, dt_, b);
        }
    }
    for (std::size_t s = m.segment_split[thread]; s < m.segment_split[thread + 1]; ++s) {
        Segment& segment = m.segments[s];
        const Gathered g = m.same_springs ? gather<true>(body_, m, segment.mass, segment.begin, segment.end)
                                          : gather<false>(body_, m, segment.mass, segment.begin, segment.end);
        segment.fx = g.fx;
        segment.fy = g.fy;
        segment.fz = g.fz;
        segment.potential = g.potential;
        segment.least = g.least;
        segment.most = g.most;
    }
    for (std::size_t b = m.triangle_split[thread]; b < m.triangle_split[thread + 1]; ++b) {
        look_at_triangles(body_, m, b);
    }
}

void Motion::finish_step() noexcept
{
    Impl& m = *impl_;
    MotionWatch& w = watch_;
    const std::uint64_t state = steps_;
    // The masses of many spring ends: their segments summed in order.
    MassBlock many;
    for (std::size_t s = 0; s < m.segments.size();) {
        const std::uint32_t i = m.segments[s].mass;
        Gathered g;
        MassBlock extremes;
        for (; s < m.segments.size() && m.segments[s].mass == i; ++s) {
            const Segment& segment = m.segments[s];
            g.fx += segment.fx;
            g.fy += segment.fy;
            g.fz += segment.fz;
            g.potential += segment.potential;
            const Gathered part{0.0, 0.0, 0.0, 0.0, segment.least, segment.most};
            keep_extremes(
                part, extremes, [&](double value) { return end_at(body_, m, i, segment.begin, segment.end, value); });
        }
        g.least = extremes.least;
        g.most = extremes.most;
        keep_extremes(
            g, many, [&](double value) { return value == extremes.least ? extremes.least_at : extremes.most_at; });
        move_mass(body_, m, dt_, i, g, many);
    }
    double kinetic = 0.0, potential = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    MassBlock extremes;
    m.mass_blocks.back() = many;
    for (const MassBlock& block : m.mass_blocks) {
        kinetic += block.kinetic;
        potential += block.potential;
        sx += block.sx;
        sy += block.sy;
        sz += block.sz;
        if (block.least < extremes.least) {
            extremes.least = block.least;
            extremes.least_at = block.least_at;
        }
        if (block.most > extremes.most) {
            extremes.most = block.most;
            extremes.most_at = block.most_at;
        }
    }
    // Each spring is summed at both its ends.
    const double energy = 0.5 * kinetic + 0.25 * potential;
    if (state == 0) {
        w.start_energy = energy;
    }
    w.largest_energy = std::max(w.largest_energy, energy);
    ++w.states;
    if (w.bounded && (!std::isfinite(energy) || energy > unbounded_energy_multiple * w.start_energy)) {
        w.bounded = false;
        w.unbounded_state = state;
        m.stop = true;
    }
    // The farthest from rest, stretched (L / L0 = 1 / least) or compressed
    // (L0 / L = most); the earlier state keeps it when as far.
    const double stretched = 1.0 / extremes.least, compressed = extremes.most;
    const double farness = w.farthest_ratio >= 1.0 ? w.farthest_ratio : 1.0 / w.farthest_ratio;
    if (w.bounded && extremes.least_at != MotionWatch::none && std::max(stretched, compressed) > farness) {
        const bool stretch = stretched >= compressed;
        w.farthest_spring = m.spring_of[stretch ? extremes.least_at : extremes.most_at];
        w.farthest_ratio = stretch ? stretched : 1.0 / compressed;
        w.farthest_state = state;
    }
    std::uint64_t turned = 0;
    std::uint32_t first = MotionWatch::none;
    for (const TriangleBlock& block : m.triangle_blocks) {
        turned += block.turned;
        first = std::min(first, block.first);
    }
    if (w.bounded && turned != 0 && w.first_turned == MotionWatch::none) {
        w.first_turned = first;
        w.first_turned_state = state;
    }
    if (w.bounded) {
        w.most_turned = std::max(w.most_turned, turned);
    }

    const double count = body_.masses() == 0 ? 1.0 : static_cast<double>(body_.masses());
    m.cx = sx / count;
    m.cy = sy / count;
    m.cz = sz / count;
    body_.x.swap(m.x);
    body_.y.swap(m.y);
    body_.z.swap(m.z);
    body_.vx.swap(m.vx);
    body_.vy.swap(m.vy);
    body_.vz.swap(m.vz);
    ++steps_;
    if (steps_ >= m.target || (m.after_step != nullptr && *m.after_step && !(*m.after_step)(steps_))) {
        m.stop = true;
    }
}

void Motion::run(std::uint64_t steps, unsigned threads, const std::function<bool(std::uint64_t)>& after_step)
{
    Impl& m = *impl_;
    if (steps == 0 || !watch_.bounded) {
        return;
    }
    const std::size_t blocks = m.mass_blocks.size() - 1;
    unsigned count = threads == 0 ? language::usable_cpus() : threads;
    count = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max<std::size_t>(blocks, 1)));
    m.mass_split = split(blocks, count, [&](std::size_t b) {
        const std::size_t begin = b * masses_per_block, end = std::min(begin + masses_per_block, body_.masses());
        double ends = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t own = m.first[i + 1] - m.first[i];
            ends += own > ends_per_segment ? 0.0 : static_cast<double>(own);
        }
        return ends + static_cast<double>(end - begin);
    });
    m.segment_split = split(m.segments.size(), count, [](std::size_t) { return 1.0; });
    m.triangle_split = split(m.triangle_blocks.size(), count, [](std::size_t) { return 1.0; });
    m.target = steps_ + steps;
    m.after_step = &after_step;
    m.stop = false;

    const auto completion = [this]() noexcept { finish_step(); };
    std::barrier sync(static_cast<std::ptrdiff_t>(count), completion);
    const auto work = [&](unsigned thread) {
        while (true) {
            pass(thread);
            sync.arrive_and_wait();
            if (m.stop) {
                return;
            }
        }
    };
    std::vector<std::jthread> workers;
    workers.reserve(count - 1);
    for (unsigned t = 1; t < count; ++t) {
        workers.emplace_back([&work, t] {
            language::name_thread("simulate");
            work(t);
        });
    }
    work(0);
    workers.clear();
    m.after_step = nullptr;
}

}  // namespace check
