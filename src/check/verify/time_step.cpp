#include "check/verify/time_step.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace check {

namespace {

// Lanczos steps at the most: one sweep over the springs each.
constexpr int max_steps = 40;
// Lanczos stops early once the top Ritz value's residual bound is this
// small beside the value.
constexpr double converged = 1e-10;

// The upper bounds on a top eigenvalue are raised by this many units of
// rounding per spring: more than the sums of a mass's block can lose.
constexpr double rounding_per_spring = 8.0 * std::numeric_limits<double>::epsilon();

// Bounds on the highest eigenvalue of a matrix: `low` it certainly
// reaches, `high` it certainly does not pass.
struct Bounds {
    double low = 0.0, high = 0.0;
};

// A symmetric 3 x 3 block, its upper triangle: xx, yy, zz, xy, xz, yz.
using Block = std::array<double, 6>;

// g g^T times c, added to the block.
void add_outer(Block& m, double c, const double (&g)[3])
{
    m[0] += c * g[0] * g[0];
    m[1] += c * g[1] * g[1];
    m[2] += c * g[2] * g[2];
    m[3] += c * g[0] * g[1];
    m[4] += c * g[0] * g[2];
    m[5] += c * g[1] * g[2];
}

void add_diagonal(Block& m, double w)
{
    m[0] += w;
    m[1] += w;
    m[2] += w;
}

// The highest eigenvalue of the block, in closed form: with q its mean
// eigenvalue and p the spread of them, (A - q I) / p has the eigenvalues
// 2 cos(phi + 2 pi j / 3), where cos(3 phi) is half its determinant.
double top_eigenvalue(const Block& m)
{
    const double off = m[3] * m[3] + m[4] * m[4] + m[5] * m[5];
    if (off == 0.0) {
        return std::max({m[0], m[1], m[2]});
    }
    const double q = (m[0] + m[1] + m[2]) / 3.0;
    const double p =
        std::sqrt(((m[0] - q) * (m[0] - q) + (m[1] - q) * (m[1] - q) + (m[2] - q) * (m[2] - q) + 2.0 * off) / 6.0);
    const double xx = (m[0] - q) / p, yy = (m[1] - q) / p, zz = (m[2] - q) / p;
    const double xy = m[3] / p, xz = m[4] / p, yz = m[5] / p;
    const double det = xx * (yy * zz - yz * yz) - xy * (xy * zz - yz * xz) + xz * (xy * yz - yy * xz);
    return q + 2.0 * p * std::cos(std::acos(std::clamp(det / 2.0, -1.0, 1.0)) / 3.0);
}

// True when sigma I - m has a Cholesky factor: sigma is above every
// eigenvalue of the block.
bool above_every_eigenvalue(const Block& m, double sigma)
{
    const double d1 = sigma - m[0];
    if (!(d1 > 0.0)) {
        return false;
    }
    const double l21 = -m[3] / d1, l31 = -m[4] / d1;
    const double d2 = sigma - m[1] - l21 * l21 * d1;
    if (!(d2 > 0.0)) {
        return false;
    }
    const double l32 = (-m[5] - l31 * l21 * d1) / d2;
    return sigma - m[2] - l31 * l31 * d1 - l32 * l32 * d2 > 0.0;
}

// A value no eigenvalue of the block passes: its top eigenvalue a little
// raised, once a factor proves it above them all, or else the largest sum
// of magnitudes in a row.
double above_top_eigenvalue(const Block& m)
{
    const double sigma = top_eigenvalue(m) + 1e-12 * (std::fabs(m[0]) + std::fabs(m[1]) + std::fabs(m[2])) +
                         std::numeric_limits<double>::min();
    if (above_every_eigenvalue(m, sigma)) {
        return sigma;
    }
    const double a = std::fabs(m[3]), b = std::fabs(m[4]), c = std::fabs(m[5]);
    return std::max({m[0] + a + b, m[1] + a + c, m[2] + b + c});
}

// A spring's stiffness (or damping) along its rest direction u, as
// g = sqrt(w) u, so that its block is g g^T.
struct Directed {
    std::uint32_t a, b;
    double g[3];
};

// A spring with no rest direction: the block w I.
struct Isotropic {
    std::uint32_t a, b;
    double w;
};

// The symmetric form S W S of M^-1 W, S = M^-1/2, for the per-spring
// weights W (the springs' k, or their damp), with `air` I added to W.
// `geometric` adds the geometric block of each spring under tension.
class NetworkMatrix {
public:
    NetworkMatrix(const SpringNetwork& network, std::span<const double> weights, bool geometric, double air);

    std::size_t size() const { return scale_.size() * 3; }
    bool empty() const { return directed_.empty() && isotropic_.empty() && air_ == 0.0; }
    // Some spring is under tension, and stiffens the network across its length.
    bool prestressed() const { return prestressed_; }

    // y = S W S x. `scaled` is scratch of the same size.
    void apply(const std::vector<double>& x, std::vector<double>& y, std::vector<double>& scaled) const;

    // The bounds on the highest eigenvalue that need no Lanczos run: from
    // below, the largest of every spring's alone and of every mass's own
    // diagonal block; from above, the largest of the blocks B_i (see
    // estimate_time_step).
    Bounds bounds() const;

    // The matrix's values folded into one number, which seeds the start of
    // its Lanczos run: the start then follows from the document, and no
    // document can be written against a start fixed in advance. The same
    // matrix gives the same start, whatever else the network holds.
    std::uint64_t fingerprint() const;

private:
    std::vector<double> scale_;  // 1 / sqrt(mass), per mass
    std::vector<Directed> directed_;
    std::vector<Isotropic> isotropic_;
    double air_ = 0.0;
    double spring_alone_ = 0.0;  // the largest top eigenvalue of a spring alone
    bool prestressed_ = false;
};

double weight_of(std::span<const double> weights, std::size_t spring)
{
    if (weights.empty()) {
        return 0.0;
    }
    return weights.size() == 1 ? weights[0] : weights[spring];
}

// Spring s joins two masses: one from a mass to itself holds nothing.
bool joins_two_masses(const SpringNetwork& network, std::size_t s)
{
    return network.springs[2 * s] != network.springs[2 * s + 1];
}

NetworkMatrix::NetworkMatrix(const SpringNetwork& network, std::span<const double> weights, bool geometric, double air)
    : air_(air)
{
    scale_.reserve(network.masses.size());
    for (const double m : network.masses) {
        scale_.push_back(1.0 / std::sqrt(m));
    }
    const std::size_t count = network.springs.size() / 2;
    directed_.reserve(count);
    for (std::size_t s = 0; s < count; ++s) {
        const double w = weight_of(weights, s);
        if (!joins_two_masses(network, s) || w == 0.0) {
            continue;
        }
        const std::uint32_t a = network.springs[2 * s], b = network.springs[2 * s + 1];
        // Alone on its two masses, the spring's top mode stretches it along
        // its length, where its whole w acts: w (1/m_a + 1/m_b).
        spring_alone_ = std::max(spring_alone_, w * (scale_[a] * scale_[a] + scale_[b] * scale_[b]));
        double d[3];
        double largest = 0.0;
        for (int c = 0; c < 3; ++c) {
            d[c] = network.positions[3 * std::size_t{b} + c] - network.positions[3 * std::size_t{a} + c];
            largest = std::max(largest, std::fabs(d[c]));
        }
        if (largest == 0.0) {
            isotropic_.push_back({a, b, w});
            continue;
        }
        // Scaled by the largest component first, so that very short springs
        // do not underflow when squared.
        for (double& c : d) {
            c /= largest;
        }
        const double squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        double along = w;
        if (geometric && !network.rest_lengths.empty()) {
            // Under tension, k u u^T + (T / L)(I - u u^T) is
            // k (L0 / L) u u^T + k (1 - L0 / L) I. A compressed spring keeps
            // k u u^T alone: its geometric block would only lower K.
            const double length = largest * std::sqrt(squared), rest = network.rest_lengths[s];
            if (length > rest) {
                const double kept = rest / length;
                along = w * kept;
                isotropic_.push_back({a, b, w * (1.0 - kept)});
                prestressed_ = true;
            }
        }
        if (along > 0.0) {
            const double factor = std::sqrt(along / squared);
            directed_.push_back({a, b, {d[0] * factor, d[1] * factor, d[2] * factor}});
        }
    }
}

void NetworkMatrix::apply(const std::vector<double>& x, std::vector<double>& y, std::vector<double>& scaled) const
{
    for (std::size_t i = 0; i < scale_.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            scaled[3 * i + c] = scale_[i] * x[3 * i + c];
        }
    }
    std::fill(y.begin(), y.end(), 0.0);
    for (const Directed& s : directed_) {
        const double* xa = &scaled[3 * std::size_t{s.a}];
        const double* xb = &scaled[3 * std::size_t{s.b}];
        const double t = s.g[0] * (xa[0] - xb[0]) + s.g[1] * (xa[1] - xb[1]) + s.g[2] * (xa[2] - xb[2]);
        double* ya = &y[3 * std::size_t{s.a}];
        double* yb = &y[3 * std::size_t{s.b}];
        for (int c = 0; c < 3; ++c) {
            ya[c] += t * s.g[c];
            yb[c] -= t * s.g[c];
        }
    }
    for (const Isotropic& s : isotropic_) {
        for (std::size_t c = 0; c < 3; ++c) {
            const double t = s.w * (scaled[3 * std::size_t{s.a} + c] - scaled[3 * std::size_t{s.b} + c]);
            y[3 * std::size_t{s.a} + c] += t;
            y[3 * std::size_t{s.b} + c] -= t;
        }
    }
    if (air_ != 0.0) {
        for (std::size_t i = 0; i < y.size(); ++i) {
            y[i] += air_ * scaled[i];
        }
    }
    for (std::size_t i = 0; i < scale_.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            y[3 * i + c] *= scale_[i];
        }
    }
}

Bounds NetworkMatrix::bounds() const
{
    Bounds bounds{spring_alone_, 0.0};
    std::vector<Block> blocks(scale_.size());
    for (const bool upper : {false, true}) {
        std::fill(blocks.begin(), blocks.end(), Block{});
        // Mass i's part of a spring to `other`: s_i^2 in its diagonal block,
        // s_i (s_i + s_other) in B_i.
        const auto part = [&](std::uint32_t i, std::uint32_t other) {
            return scale_[i] * (upper ? scale_[i] + scale_[other] : scale_[i]);
        };
        for (const Directed& s : directed_) {
            add_outer(blocks[s.a], part(s.a, s.b), s.g);
            add_outer(blocks[s.b], part(s.b, s.a), s.g);
        }
        for (const Isotropic& s : isotropic_) {
            add_diagonal(blocks[s.a], part(s.a, s.b) * s.w);
            add_diagonal(blocks[s.b], part(s.b, s.a) * s.w);
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            add_diagonal(blocks[i], air_ * scale_[i] * scale_[i]);
            if (upper) {
                bounds.high = std::max(bounds.high, above_top_eigenvalue(blocks[i]));
            } else {
                bounds.low = std::max(bounds.low, top_eigenvalue(blocks[i]));
            }
        }
    }
    const double springs = static_cast<double>(directed_.size() + isotropic_.size());
    bounds.high *= 1.0 + rounding_per_spring * (springs + 4.0);
    return bounds;
}

std::uint64_t NetworkMatrix::fingerprint() const
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto fold = [&h](std::uint64_t x) {
        h = (h ^ x) * 0x100000001b3ull;
        h ^= h >> 29;
    };
    const auto fold_value = [&fold](double x) { fold(std::bit_cast<std::uint64_t>(x)); };
    for (const double s : scale_) {
        fold_value(s);
    }
    for (const Directed& s : directed_) {
        fold((std::uint64_t{s.a} << 32) | s.b);
        for (const double g : s.g) {
            fold_value(g);
        }
    }
    for (const Isotropic& s : isotropic_) {
        fold((std::uint64_t{s.a} << 32) | s.b);
        fold_value(s.w);
    }
    fold_value(air_);
    // Mixed once more (splitmix64's finish), so that near fingerprints
    // give unrelated starts.
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

double dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// The top Ritz pair of a Lanczos run, from its tridiagonal matrix T
// (diagonal `alpha`, off-diagonal `beta`, one shorter) and the norm `next`
// of the vector it would take next: the Rayleigh quotient of T's top
// eigenvector y, and the bound on the residual of the Ritz vector V y,
// from the part of A V y outside the run and the part T y - value y inside.
struct RitzPair {
    double value = 0.0;
    double residual = 0.0;
};

// How many eigenvalues of T lie above x: the positive pivots of T - x I.
std::size_t count_above(const std::vector<double>& alpha, const std::vector<double>& beta, double x)
{
    std::size_t count = 0;
    double pivot = 1.0;
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        pivot = alpha[i] - x - (i == 0 ? 0.0 : beta[i - 1] * beta[i - 1] / pivot);
        if (pivot == 0.0) {
            pivot = -std::numeric_limits<double>::min();
        }
        count += pivot > 0.0 ? 1 : 0;
    }
    return count;
}

RitzPair top_ritz_pair(const std::vector<double>& alpha, const std::vector<double>& beta, double next)
{
    const std::size_t n = alpha.size();
    // Bisection between Gershgorin's bounds for the top eigenvalue.
    double low = 0.0, high = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double spread = (i > 0 ? std::fabs(beta[i - 1]) : 0.0) + (i + 1 < n ? std::fabs(beta[i]) : 0.0);
        low = std::min(low, alpha[i] - spread);
        high = std::max(high, alpha[i] + spread);
    }
    const double scale = std::max(std::fabs(low), std::fabs(high));
    if (scale == 0.0) {
        return {};
    }
    while (high - low > 1e-15 * scale) {
        const double middle = 0.5 * (low + high);
        if (middle <= low || middle >= high) {
            break;
        }
        (count_above(alpha, beta, middle) > 0 ? low : high) = middle;
    }
    // Inverse iteration just above it: sigma I - T is positive definite, so
    // its factors need no pivoting.
    const double sigma = high + 1e-10 * scale;
    std::vector<double> y(n, 1.0), pivots(n);
    for (std::size_t i = 0; i < n; ++i) {
        pivots[i] = sigma - alpha[i] - (i == 0 ? 0.0 : beta[i - 1] * beta[i - 1] / pivots[i - 1]);
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 1; i < n; ++i) {
            y[i] += beta[i - 1] * y[i - 1] / pivots[i - 1];
        }
        y[n - 1] /= pivots[n - 1];
        for (std::size_t i = n - 1; i-- > 0;) {
            y[i] = (y[i] + beta[i] * y[i + 1]) / pivots[i];
        }
        double norm = 0.0;
        for (const double c : y) {
            norm += c * c;
        }
        norm = std::sqrt(norm);
        for (double& c : y) {
            c /= norm;
        }
    }
    std::vector<double> ty(n);
    double value = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ty[i] = alpha[i] * y[i] + (i > 0 ? beta[i - 1] * y[i - 1] : 0.0) + (i + 1 < n ? beta[i] * y[i + 1] : 0.0);
        value += y[i] * ty[i];
    }
    double inside = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        inside += (ty[i] - value * y[i]) * (ty[i] - value * y[i]);
    }
    const double outside = next * y[n - 1];
    return {value, std::sqrt(inside + outside * outside)};
}

// The highest eigenvalue of the matrix, estimated from a short Lanczos run
// started from `start`, or where that is empty from the pseudo-random
// sequence of the matrix's fingerprint: its top Ritz value plus the
// residual bound, raised to the lower bound and capped at the upper one.
double highest_eigenvalue(const NetworkMatrix& matrix, const Bounds& bounds, std::span<const double> start)
{
    const std::size_t n = matrix.size();
    std::vector<double> v(start.begin(), start.end()), previous(n, 0.0), w(n), scratch(n);
    if (start.empty()) {
        v.resize(n);
        std::uint64_t state = matrix.fingerprint();
        for (double& x : v) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            x = static_cast<double>(state >> 11) / static_cast<double>(1ull << 53) - 0.5;
        }
    }
    const double start_norm = std::sqrt(dot(v, v));
    for (double& x : v) {
        x /= start_norm;
    }
    // The run is on the matrix divided by the power of 2 nearest below its
    // bound (exactly, with no rounding), so that its values are near 1
    // however far apart the masses and the k: where the least mass is held
    // by nothing or next to nothing, the matrix is far below 1, and the
    // squares of a sweep would underflow.
    const double bound = bounds.high;
    const double unit = std::isnormal(bound) ? std::ldexp(1.0, -std::ilogb(bound)) : 1.0;
    std::vector<double> alpha, beta;
    double beta_previous = 0.0;
    double estimate = 0.0;
    // No more steps than the matrix has rows: by then the run spans them all.
    const std::size_t steps = std::min<std::size_t>(max_steps, n);
    for (std::size_t step = 0; step < steps; ++step) {
        matrix.apply(v, w, scratch);
        for (double& x : w) {
            x *= unit;
        }
        double a = dot(v, w);
        for (std::size_t i = 0; i < n; ++i) {
            w[i] -= a * v[i] + beta_previous * previous[i];
        }
        // Once more against v, which keeps the run orthogonal where it
        // matters most at no extra sweep.
        const double again = dot(v, w);
        a += again;
        for (std::size_t i = 0; i < n; ++i) {
            w[i] -= again * v[i];
        }
        const double b = std::sqrt(dot(w, w));
        alpha.push_back(a);
        const RitzPair top = top_ritz_pair(alpha, beta, b);
        estimate = top.value + top.residual;
        // b near 0: the run has spanned an invariant subspace.
        if (top.residual <= converged * std::fabs(top.value) || b <= 1e-14 * bound * unit) {
            break;
        }
        beta.push_back(b);
        previous.swap(v);
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = w[i] / b;
        }
        beta_previous = b;
    }
    return std::min(std::max(estimate / unit, bounds.low), std::max(bounds.high, bounds.low));
}

bool all_finite(std::span<const double> values, bool positive)
{
    return std::all_of(values.begin(), values.end(),
                       [positive](double x) { return std::isfinite(x) && (positive ? x > 0.0 : x >= 0.0); });
}

bool well_formed(const SpringNetwork& network)
{
    const std::size_t masses = network.masses.size();
    const std::size_t springs = network.springs.size() / 2;
    const auto per_spring = [springs](std::span<const double> values, bool may_be_empty) {
        return values.size() == 1 || values.size() == springs || (may_be_empty && values.empty());
    };
    if (masses == 0 || network.positions.size() != 3 * masses || network.springs.size() % 2 != 0 ||
        !per_spring(network.stiffness, false) || !per_spring(network.damping, true) ||
        (!network.rest_lengths.empty() && network.rest_lengths.size() != springs) ||
        !(std::isfinite(network.air) && network.air >= 0.0)) {
        return false;
    }
    return std::all_of(network.positions.begin(), network.positions.end(), [](double x) { return std::isfinite(x); }) &&
           all_finite(network.masses, true) && all_finite(network.stiffness, false) &&
           all_finite(network.damping, false) && all_finite(network.rest_lengths, false) &&
           std::all_of(
               network.springs.begin(), network.springs.end(), [masses](std::uint32_t i) { return i < masses; });
}

// Each spring's value divided by the largest of those of the springs that
// join two masses (or by `at_least` when that is larger; not at all when
// that is 0), one per spring, or one for all where every spring shares it,
// none where there is none. A spring from a mass to itself holds nothing:
// its value, however large, sets no scale and is taken as 0 (here some
// spring joins two masses, so a value they all share is theirs).
std::vector<double> scaled_by_largest(const SpringNetwork& network, std::span<const double> values, double& largest,
                                      double at_least = 0.0)
{
    const std::size_t springs = network.springs.size() / 2;
    std::vector<double> scaled(values.size() == 1 ? 1 : values.empty() ? 0 : springs, 0.0);
    largest = at_least;
    for (std::size_t s = 0; s < springs; ++s) {
        if (joins_two_masses(network, s)) {
            const double value = weight_of(values, s);
            if (scaled.size() == springs) {
                scaled[s] = value;
            } else if (!scaled.empty()) {
                scaled[0] = value;
            }
            largest = std::max(largest, value);
        }
    }
    if (largest > 0.0) {
        for (double& x : scaled) {
            x /= largest;
        }
    }
    return scaled;
}

// The rates of a network and its longest step.
struct Rates {
    double omega = 0.0, gamma = 0.0, step = 0.0;
};

// The longest step from omega^2 = a k0 / m0 and gamma = b d0 / m0, where a
// and b are the eigenvalues of the scaled network and k0, d0 and m0 its
// scales: the positive root of omega^2 dt^2 + 2 gamma dt - 4 = 0, in the
// form that does not cancel when gamma is large. Where a product leaves
// the range of doubles, in logarithms, so that only a step that is itself
// beyond that range is lost.
Rates rates_of(double a, double k0, double b, double d0, double m0)
{
    const double omega2 = a * (k0 / m0), gamma = b * (d0 / m0);
    const bool in_range = std::isfinite(omega2) && std::isfinite(gamma) && (a == 0.0 || std::isnormal(omega2)) &&
                          (b == 0.0 || std::isnormal(gamma));
    if (in_range) {
        const double omega = std::sqrt(omega2);
        return {omega, gamma, 4.0 / (gamma + std::hypot(gamma, 2.0 * omega))};
    }
    const double log_m0 = std::log(m0);
    const double log_omega = a > 0.0 ? 0.5 * (std::log(a) + std::log(k0) - log_m0) : -HUGE_VAL;
    const double log_gamma = b > 0.0 ? std::log(b) + std::log(d0) - log_m0 : -HUGE_VAL;
    const double top = std::max(log_omega, log_gamma);
    const double w = std::exp(log_omega - top), g = std::exp(log_gamma - top);
    return {
        std::exp(log_omega), std::exp(log_gamma), std::exp(std::log(4.0) - top - std::log(g + std::hypot(g, 2.0 * w)))};
}

// The one damp / k that every spring with a damp shares, or a negative
// value when they differ (or a spring damps with no k).
double common_ratio(const SpringNetwork& network)
{
    const std::size_t springs = network.springs.size() / 2;
    double ratio = -1.0;
    for (std::size_t s = 0; s < springs; ++s) {
        const double k = weight_of(network.stiffness, s), damp = weight_of(network.damping, s);
        if (k == 0.0) {
            if (damp != 0.0) {
                return -1.0;
            }
            continue;
        }
        const double r = damp / k;
        if (ratio < 0.0) {
            ratio = r;
        } else if (std::fabs(r - ratio) > 1e-12 * ratio) {
            return -1.0;
        }
    }
    return std::max(ratio, 0.0);
}

// Some spring joins two distinct masses with a k or a damp above zero.
bool holds_anything(const SpringNetwork& network)
{
    for (std::size_t s = 0; s < network.springs.size() / 2; ++s) {
        if (joins_two_masses(network, s) &&
            (weight_of(network.stiffness, s) > 0.0 || weight_of(network.damping, s) > 0.0)) {
            return true;
        }
    }
    return false;
}

}  // namespace

StepEstimate estimate_time_step(const SpringNetwork& network)
{
    return estimate_time_step(network, {});
}

StepEstimate estimate_time_step(const SpringNetwork& network, std::span<const double> start)
{
    StepEstimate estimate;
    const bool start_usable =
        start.empty() || (start.size() == network.positions.size() &&
                          std::any_of(start.begin(), start.end(), [](double x) { return x != 0.0; }));
    if (!well_formed(network) || !start_usable) {
        return estimate;
    }
    const double least_mass = *std::min_element(network.masses.begin(), network.masses.end());
    if (!holds_anything(network)) {
        // No spring holds: the air alone damps each mass at air / m, and
        // explicit Euler on the least mass is stable for dt < 2 m / air.
        // With no air either, no force acts and every step is stable.
        estimate.known = true;
        if (network.air > 0.0) {
            const Rates air = rates_of(0.0, 1.0, 1.0, network.air, least_mass);
            estimate.gamma = air.gamma;
            estimate.longest_step = estimate.certain_step = air.step;
        } else {
            estimate.unlimited = true;
            estimate.longest_step = estimate.certain_step = std::numeric_limits<double>::infinity();
        }
        return estimate;
    }
    estimate.springs_hold = true;
    // The network scaled so that its least mass, the largest k and the
    // largest damp of its springs between two masses (or the air, when
    // that is larger) are 1: the eigenvalues stay in range whatever the
    // magnitudes of the values, which only scale the step. A damp and the
    // air are both a force per unit of speed.
    std::vector<double> masses(network.masses.begin(), network.masses.end());
    bool equal_masses = true;
    for (double& m : masses) {
        equal_masses = equal_masses && m == least_mass;
        m /= least_mass;
    }
    double k0 = 0.0, d0 = 0.0;
    const std::vector<double> stiffness = scaled_by_largest(network, network.stiffness, k0);
    const std::vector<double> damping = scaled_by_largest(network, network.damping, d0, network.air);
    const double air = d0 > 0.0 ? network.air / d0 : 0.0;
    const SpringNetwork scaled{network.positions, masses, network.springs, stiffness, damping, network.rest_lengths};

    // a and b are the estimates of the top eigenvalues of the stiffness and
    // of the damping, the certain ones those no eigenvalue passes.
    const NetworkMatrix stiff(scaled, scaled.stiffness, true, 0.0);
    const Bounds stiff_bounds = stiff.empty() ? Bounds{} : stiff.bounds();
    const double a = stiff.empty() ? 0.0 : highest_eigenvalue(stiff, stiff_bounds, start);
    if (!stiff.empty() && !(a > 0.0)) {
        return estimate;
    }
    const bool spring_damping = std::any_of(damping.begin(), damping.end(), [](double d) { return d > 0.0; });
    const double ratio = spring_damping ? common_ratio(scaled) : 0.0;
    double b = 0.0, certain_b = 0.0;
    if (!spring_damping) {
        b = certain_b = air;  // the air alone: air / m at the least mass, which is 1
    } else if (ratio >= 0.0 && a > 0.0 && !stiff.prestressed() && (air == 0.0 || equal_masses)) {
        b = a * ratio + air;
        certain_b = stiff_bounds.high * ratio + air;
    } else {
        // Damping of its own: the springs' damp and the air, or damping
        // alone where no spring has a k.
        const NetworkMatrix damp(scaled, scaled.damping, false, air);
        const Bounds damp_bounds = damp.bounds();
        b = highest_eigenvalue(damp, damp_bounds, start);
        certain_b = damp_bounds.high;
    }
    if (!(a > 0.0) && !(b > 0.0)) {
        return estimate;
    }
    const Rates rates = rates_of(a, k0, b, d0, least_mass);
    estimate.omega = rates.omega;
    estimate.gamma = rates.gamma;
    estimate.longest_step = rates.step;
    estimate.certain_step =
        std::min(rates.step, rates_of(std::max(stiff_bounds.high, a), k0, std::max(certain_b, b), d0, least_mass).step);
    estimate.known = true;
    return estimate;
}

}  // namespace check
