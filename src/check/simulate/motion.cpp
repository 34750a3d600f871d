#include "check/simulate/motion.hpp"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <latch>
#include <numeric>
#include <thread>

#include "language/cpus.hpp"

namespace check {

namespace {

// The springs, the masses and the triangles are summed over, and handed
// to threads, in blocks of these many.
constexpr std::size_t springs_per_block = 1024;
constexpr std::size_t masses_per_block = 256;
constexpr std::size_t triangles_per_block = 1024;
// A mass of more springs than this gathers their forces in segments of
// this many, each on the thread the partition gives it, and the segments'
// sums are added in their order once the step's threads are done.
constexpr std::uint32_t ends_per_segment = 2048;
// A spring end's entry is its spring, with this bit set at its second end.
constexpr std::uint32_t second_end = 0x80000000U;

constexpr double infinity = std::numeric_limits<double>::infinity();

// What one block of springs gives a step: its share of the potential
// energy, and the springs most stretched and most compressed (by rest
// length over length, which the step has).
struct alignas(64) SpringBlock {
    double potential = 0.0;   // sum of k (L - L0)^2
    double least = infinity;  // of L0 / L: the most stretched
    double most = 0.0;        // of L0 / L: the most compressed
    std::uint32_t least_at = MotionWatch::none, most_at = MotionWatch::none;
};

// What one block of masses gives a step: twice its kinetic energy, and the
// sum of its new positions.
struct alignas(64) MassBlock {
    double kinetic = 0.0;  // sum of m v^2
    double sx = 0.0, sy = 0.0, sz = 0.0;
};

// One segment of the spring ends of a mass of many, and their force.
struct alignas(64) Segment {
    std::uint32_t mass = 0, begin = 0, end = 0;
    double fx = 0.0, fy = 0.0, fz = 0.0;
};

struct alignas(64) TriangleBlock {
    std::uint64_t turned = 0;
    std::uint32_t first = MotionWatch::none;
};

}  // namespace

struct Motion::Impl {
    // The state the step makes, swapped with the body's after each step.
    std::vector<double> x, y, z, vx, vy, vz;
    std::vector<double> step_over_mass;  // dt / m
    // The springs in the order of their lower end, so that the springs of
    // a thread's masses are mostly its own: their ends, rest lengths, k and
    // damp (unless every spring has the same), and each one's index in the
    // body.
    std::vector<std::uint32_t> ends, body_spring;
    std::vector<double> rest, k, damp;
    // Each spring's force on its first end in this step (its second end
    // takes the opposite).
    std::vector<double> fx, fy, fz;
    bool same_springs = true;
    double same_k = 0.0, same_damp = 0.0;
    // Each mass's spring ends, in the order of their springs: those of mass
    // i are first[i] up to first[i + 1].
    std::vector<std::uint32_t> first, spring_ends;
    // The triangles that faced away from the centroid at the start.
    std::vector<std::uint8_t> outward;
    double cx = 0.0, cy = 0.0, cz = 0.0;  // the centroid of the state the step starts from

    std::vector<SpringBlock> spring_blocks;
    std::vector<MassBlock> mass_blocks;  // and last, the masses of many springs
    std::vector<TriangleBlock> triangle_blocks;
    std::vector<Segment> segments;  // of the masses of many springs, mass by mass
    // The blocks of each thread: thread t has spring blocks
    // spring_split[t] up to spring_split[t + 1], and so on.
    std::vector<std::size_t> spring_split, mass_split, segment_split, triangle_split;
    bool forces_done = false;  // the barrier's phase: the springs' pass is done
    std::uint64_t target = 0;  // the steps to have run when the run stops
    const std::function<bool(std::uint64_t)>* after_step = nullptr;
    bool stop = false;
};

namespace {

// The force of each spring of a block, from the state the step starts
// from: k (L - L0) along it, and damp times the speed at which it
// lengthens.
template <bool same_springs>
void pull_springs(const MovingBody& body, Motion::Impl& m, std::size_t block)
{
    const double* x = body.x.data();
    const double* y = body.y.data();
    const double* z = body.z.data();
    const double* vx = body.vx.data();
    const double* vy = body.vy.data();
    const double* vz = body.vz.data();
    const std::uint32_t* ends = m.ends.data();
    const double* rest = m.rest.data();
    const double* ks = m.k.data();
    const double* damps = m.damp.data();
    SpringBlock out;
    const std::size_t begin = block * springs_per_block, end = std::min(begin + springs_per_block, body.springs());
    for (std::size_t s = begin; s < end; ++s) {
        const std::uint32_t a = ends[2 * s], b = ends[2 * s + 1];
        const double dx = x[b] - x[a], dy = y[b] - y[a], dz = z[b] - z[a];
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double inverse = 1.0 / length;
        const double k = same_springs ? m.same_k : ks[s];
        const double damp = same_springs ? m.same_damp : damps[s];
        const double stretch = length - rest[s];
        const double lengthening = ((vx[b] - vx[a]) * dx + (vy[b] - vy[a]) * dy + (vz[b] - vz[a]) * dz) * inverse;
        const double pull = (k * stretch + damp * lengthening) * inverse;
        m.fx[s] = pull * dx;
        m.fy[s] = pull * dy;
        m.fz[s] = pull * dz;
        out.potential += k * stretch * stretch;
        const double over = rest[s] * inverse;
        if (over < out.least) {
            out.least = over;
            out.least_at = static_cast<std::uint32_t>(s);
        }
        if (over > out.most) {
            out.most = over;
            out.most_at = static_cast<std::uint32_t>(s);
        }
    }
    m.spring_blocks[block] = out;
}

// The force of mass i's spring ends from `begin` up to `end`, summed in
// their order.
void gather(const Motion::Impl& m, std::uint32_t begin, std::uint32_t end, double& fx, double& fy, double& fz)
{
    for (std::uint32_t j = begin; j < end; ++j) {
        const std::uint32_t e = m.spring_ends[j], s = e & ~second_end;
        if ((e & second_end) == 0) {
            fx += m.fx[s];
            fy += m.fy[s];
            fz += m.fz[s];
        } else {
            fx -= m.fx[s];
            fy -= m.fy[s];
            fz -= m.fz[s];
        }
    }
}

// Moves mass i by the force on it, into the state the step makes.
void move_mass(const MovingBody& body, Motion::Impl& m, double dt, std::size_t i, double fx, double fy, double fz,
               MassBlock& out)
{
    const double vxi = body.vx[i], vyi = body.vy[i], vzi = body.vz[i], air = body.air;
    out.kinetic += body.mass[i] * (vxi * vxi + vyi * vyi + vzi * vzi);
    const double a = m.step_over_mass[i];
    const double nvx = vxi + a * (fx - air * vxi);
    const double nvy = vyi + a * (fy - air * vyi);
    const double nvz = vzi + a * (fz - air * vzi);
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

void move_block(const MovingBody& body, Motion::Impl& m, double dt, std::size_t block)
{
    MassBlock out;
    const std::size_t begin = block * masses_per_block, end = std::min(begin + masses_per_block, body.masses());
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t from = m.first[i], to = m.first[i + 1];
        if (to - from > ends_per_segment) {
            continue;  // a mass of many springs, moved once its segments are summed
        }
        double fx = 0.0, fy = 0.0, fz = 0.0;
        gather(m, from, to, fx, fy, fz);
        move_mass(body, m, dt, i, fx, fy, fz, out);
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

std::size_t blocks_of(std::size_t count, std::size_t per_block)
{
    return (count + per_block - 1) / per_block;
}

}  // namespace

Motion::Motion(MovingBody body, double dt) : body_(std::move(body)), dt_(dt), impl_(std::make_unique<Impl>())
{
    Impl& m = *impl_;
    const std::size_t masses = body_.masses(), springs = body_.springs();
    for (std::vector<double>* v : {&m.x, &m.y, &m.z, &m.vx, &m.vy, &m.vz}) {
        v->resize(masses);
    }
    m.step_over_mass.resize(masses);
    for (std::size_t i = 0; i < masses; ++i) {
        m.step_over_mass[i] = dt / body_.mass[i];
    }
    m.fx.resize(springs);
    m.fy.resize(springs);
    m.fz.resize(springs);
    if (springs != 0) {
        m.same_k = body_.k[0];
        m.same_damp = body_.damp[0];
    }
    for (std::size_t s = 0; s < springs; ++s) {
        m.same_springs = m.same_springs && body_.k[s] == m.same_k && body_.damp[s] == m.same_damp;
    }
    m.body_spring.resize(springs);
    std::iota(m.body_spring.begin(), m.body_spring.end(), 0U);
    const auto lower = [this](std::size_t s) { return std::min(body_.ends[2 * s], body_.ends[2 * s + 1]); };
    std::stable_sort(m.body_spring.begin(), m.body_spring.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return lower(a) < lower(b); });
    m.ends.resize(2 * springs);
    m.rest.resize(springs);
    for (std::size_t s = 0; s < springs; ++s) {
        const std::uint32_t from = m.body_spring[s];
        m.ends[2 * s] = body_.ends[2 * std::size_t{from}];
        m.ends[2 * s + 1] = body_.ends[2 * std::size_t{from} + 1];
        m.rest[s] = body_.rest[from];
    }
    if (!m.same_springs) {
        m.k.resize(springs);
        m.damp.resize(springs);
        for (std::size_t s = 0; s < springs; ++s) {
            m.k[s] = body_.k[m.body_spring[s]];
            m.damp[s] = body_.damp[m.body_spring[s]];
        }
    }
    // Each mass's spring ends, by counting then placing, in spring order.
    m.first.assign(masses + 1, 0);
    for (const std::uint32_t end : m.ends) {
        ++m.first[end + 1];
    }
    std::partial_sum(m.first.begin(), m.first.end(), m.first.begin());
    std::vector<std::uint32_t> placed(m.first.begin(), m.first.end() - 1);
    m.spring_ends.resize(2 * springs);
    for (std::size_t s = 0; s < springs; ++s) {
        m.spring_ends[placed[m.ends[2 * s]]++] = static_cast<std::uint32_t>(s);
        m.spring_ends[placed[m.ends[2 * s + 1]]++] = static_cast<std::uint32_t>(s) | second_end;
    }
    for (std::size_t i = 0; i < masses; ++i) {
        for (std::uint32_t j = m.first[i]; m.first[i + 1] - m.first[i] > ends_per_segment && j < m.first[i + 1];
             j += ends_per_segment) {
            m.segments.push_back({static_cast<std::uint32_t>(i), j, std::min(j + ends_per_segment, m.first[i + 1])});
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
    m.spring_blocks.resize(blocks_of(springs, springs_per_block));
    // The last block's sums are those of the masses of many springs.
    m.mass_blocks.resize(blocks_of(masses, masses_per_block) + 1);
    m.triangle_blocks.resize(blocks_of(body_.triangles(), triangles_per_block));
}

Motion::~Motion() = default;

std::uint64_t Motion::bytes_per_step() const
{
    const Impl& m = *impl_;
    const std::uint64_t masses = body_.masses(), springs = body_.springs();
    // By spring: its ends, rest length, k and damp where they differ, and
    // its force, written and read; the state of its two ends, read (each
    // mass's once). By mass: the state and dt / m read, the new state
    // written, its first end and its spring ends. By triangle: its corners
    // and whether it faced out.
    const std::uint64_t by_spring = springs * (2 * 4 + 8 + (m.same_springs ? 0 : 16) + 2 * 3 * 8);
    const std::uint64_t by_mass = masses * (6 * 8 + 8 + 4 + 6 * 8) + m.spring_ends.size() * 4;
    const std::uint64_t by_triangle = body_.triangles() * (3 * 4 + 1);
    return by_spring + by_mass + by_triangle;
}

void Motion::pass(unsigned thread)
{
    Impl& m = *impl_;
    if (!m.forces_done) {
        for (std::size_t b = m.spring_split[thread]; b < m.spring_split[thread + 1]; ++b) {
            if (m.same_springs) {
                pull_springs<true>(body_, m, b);
            } else {
                pull_springs<false>(body_, m, b);
            }
        }
        for (std::size_t b = m.triangle_split[thread]; b < m.triangle_split[thread + 1]; ++b) {
            look_at_triangles(body_, m, b);
        }
        return;
    }
    for (std::size_t b = m.mass_split[thread]; b < m.mass_split[thread + 1]; ++b) {
        move_block(body_, m, dt_, b);
    }
    for (std::size_t s = m.segment_split[thread]; s < m.segment_split[thread + 1]; ++s) {
        Segment& segment = m.segments[s];
        segment.fx = segment.fy = segment.fz = 0.0;
        gather(m, segment.begin, segment.end, segment.fx, segment.fy, segment.fz);
    }
}

void Motion::finish_step() noexcept
{
    Impl& m = *impl_;
    if (!m.forces_done) {
        m.forces_done = true;  // the masses move next
        return;
    }
    m.forces_done = false;
    MotionWatch& w = watch_;
    const std::uint64_t state = steps_;
    // The masses of many springs: their segments summed in order.
    MassBlock many;
    for (std::size_t s = 0; s < m.segments.size();) {
        const std::uint32_t i = m.segments[s].mass;
        double fx = 0.0, fy = 0.0, fz = 0.0;
        for (; s < m.segments.size() && m.segments[s].mass == i; ++s) {
            fx += m.segments[s].fx;
            fy += m.segments[s].fy;
            fz += m.segments[s].fz;
        }
        move_mass(body_, m, dt_, i, fx, fy, fz, many);
    }
    m.mass_blocks.back() = many;
    double kinetic = 0.0, potential = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    for (const MassBlock& block : m.mass_blocks) {
        kinetic += block.kinetic;
        sx += block.sx;
        sy += block.sy;
        sz += block.sz;
    }
    SpringBlock extremes;
    for (const SpringBlock& block : m.spring_blocks) {
        potential += block.potential;
        if (block.least < extremes.least) {
            extremes.least = block.least;
            extremes.least_at = block.least_at;
        }
        if (block.most > extremes.most) {
            extremes.most = block.most;
            extremes.most_at = block.most_at;
        }
    }
    const double energy = 0.5 * (kinetic + potential);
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
        w.farthest_spring = m.body_spring[stretch ? extremes.least_at : extremes.most_at];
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

unsigned motion_threads(std::size_t springs, unsigned cpus)
{
    const std::size_t shares = std::max<std::size_t>(springs / springs_per_thread, 1);
    return static_cast<unsigned>(std::clamp<std::size_t>(shares, 1, std::max(cpus, 1U)));
}

void Motion::run(std::uint64_t steps, unsigned threads, const std::function<bool(std::uint64_t)>& after_step)
{
    Impl& m = *impl_;
    if (steps == 0 || !watch_.bounded) {
        return;
    }
    const std::size_t blocks = m.mass_blocks.size() - 1;
    unsigned count = threads == 0 ? motion_threads(body_.springs(), language::usable_cpus()) : threads;
    count = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max<std::size_t>(blocks, 1)));
    m.spring_split = split(m.spring_blocks.size(), count, [](std::size_t) { return 1.0; });
    m.mass_split = split(blocks, count, [&](std::size_t b) {
        const std::size_t begin = b * masses_per_block, end = std::min(begin + masses_per_block, body_.masses());
        double ends = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t own = m.first[i + 1] - m.first[i];
            ends += own > ends_per_segment ? 0.0 : static_cast<double>(own);
        }
        return ends + 2.0 * static_cast<double>(end - begin);
    });
    m.segment_split = split(m.segments.size(), count, [](std::size_t) { return 1.0; });
    m.triangle_split = split(m.triangle_blocks.size(), count, [](std::size_t) { return 1.0; });
    m.target = steps_ + steps;
    m.after_step = &after_step;
    m.stop = false;
    m.forces_done = false;

    // Two phases a step: the springs' forces, then the masses' moves.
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
    // Every thread starts before any works: one the system cannot start
    // (its stack is memory too) lets those started go without waiting at
    // the barrier for it, and is thrown as memory that ran out.
    std::latch started(1);
    bool abandoned = false;
    std::vector<std::jthread> workers;
    workers.reserve(count - 1);
    try {
        for (unsigned t = 1; t < count; ++t) {
            workers.emplace_back([&work, &started, &abandoned, t] {
                language::name_thread("simulate");
                started.wait();
                if (!abandoned) {
                    work(t);
                }
            });
        }
    } catch (...) {
        abandoned = true;
        started.count_down();
        throw;
    }
    started.count_down();
    work(0);
    workers.clear();
    m.after_step = nullptr;
}

}  // namespace check
