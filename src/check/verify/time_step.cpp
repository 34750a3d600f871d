#include "check/verify/time_step.hpp"

#include <algorithm>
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
// weights W (the springs' k, or their damp).
class NetworkMatrix {
public:
    NetworkMatrix(const SpringNetwork& network, std::span<const double> weights);

    std::size_t size() const { return scale_.size() * 3; }
    bool empty() const { return directed_.empty() && isotropic_.empty(); }

    // y = S W S x. `scaled` is scratch of the same size.
    void apply(const std::vector<double>& x, std::vector<double>& y, std::vector<double>& scaled) const;

    // Gershgorin's bound on the highest eigenvalue: the largest sum of the
    // magnitudes in a row.
    double row_bound() const;

private:
    std::vector<double> scale_;  // 1 / sqrt(mass), per mass
    std::vector<Directed> directed_;
    std::vector<Isotropic> isotropic_;
};

double weight_of(std::span<const double> weights, std::size_t spring)
{
    if (weights.empty()) {
        return 0.0;
    }
    return weights.size() == 1 ? weights[0] : weights[spring];
}

NetworkMatrix::NetworkMatrix(const SpringNetwork& network, std::span<const double> weights)
{
    scale_.reserve(network.masses.size());
    for (const double m : network.masses) {
        scale_.push_back(1.0 / std::sqrt(m));
    }
    const std::size_t count = network.springs.size() / 2;
    directed_.reserve(count);
    for (std::size_t s = 0; s < count; ++s) {
        const std::uint32_t a = network.springs[2 * s], b = network.springs[2 * s + 1];
        const double w = weight_of(weights, s);
        if (a == b || w == 0.0) {
            continue;
        }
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
        const double factor = std::sqrt(w / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
        directed_.push_back({a, b, {d[0] * factor, d[1] * factor, d[2] * factor}});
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
    for (std::size_t i = 0; i < scale_.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            y[3 * i + c] *= scale_[i];
        }
    }
}

double NetworkMatrix::row_bound() const
{
    // A spring adds w |u_c| |u|_1 s_a (s_a + s_b) to row c of mass a: its
    // part of the diagonal block and of the block beside it.
    std::vector<double> rows(size(), 0.0);
    const auto add = [&](std::uint32_t a, std::uint32_t b, const double (&magnitude)[3]) {
        const double ends = scale_[a] * (scale_[a] + scale_[b]);
        for (std::size_t c = 0; c < 3; ++c) {
            rows[3 * std::size_t{a} + c] += magnitude[c] * ends;
        }
    };
    for (const Directed& s : directed_) {
        const double sum = std::fabs(s.g[0]) + std::fabs(s.g[1]) + std::fabs(s.g[2]);
        const double magnitude[3] = {std::fabs(s.g[0]) * sum, std::fabs(s.g[1]) * sum, std::fabs(s.g[2]) * sum};
        add(s.a, s.b, magnitude);
        add(s.b, s.a, magnitude);
    }
    for (const Isotropic& s : isotropic_) {
        const double magnitude[3] = {s.w, s.w, s.w};
        add(s.a, s.b, magnitude);
        add(s.b, s.a, magnitude);
    }
    return rows.empty() ? 0.0 : *std::max_element(rows.begin(), rows.end());
}

double dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// The highest eigenvalue of a symmetric tridiagonal matrix (diagonal
// `alpha`, off-diagonal `beta`, one shorter) and the last component of its
// unit eigenvector, by cyclic Jacobi rotations on the dense matrix: the
// matrix is a few dozen rows, and Jacobi keeps close eigenvalues apart.
struct TopPair {
    double value = 0.0;
    double last = 0.0;
};

TopPair top_eigenpair(const std::vector<double>& alpha, const std::vector<double>& beta)
{
    const std::size_t n = alpha.size();
    std::vector<double> a(n * n, 0.0), v(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        a[i * n + i] = alpha[i];
        v[i * n + i] = 1.0;
        if (i + 1 < n) {
            a[i * n + i + 1] = a[(i + 1) * n + i] = beta[i];
        }
    }
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0, all = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                all += a[i * n + j] * a[i * n + j];
                off += i == j ? 0.0 : a[i * n + j] * a[i * n + j];
            }
        }
        if (off <= 1e-32 * all) {
            break;
        }
        for (std::size_t p = 0; p + 1 < n; ++p) {
            for (std::size_t q = p + 1; q < n; ++q) {
                const double apq = a[p * n + q];
                if (apq == 0.0) {
                    continue;
                }
                // The rotation that zeroes a[p][q]: tan = t, the smaller root.
                const double theta = (a[q * n + q] - a[p * n + p]) / (2.0 * apq);
                const double t = std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (std::size_t k = 0; k < n; ++k) {
                    const double akp = a[k * n + p], akq = a[k * n + q];
                    a[k * n + p] = c * akp - s * akq;
                    a[k * n + q] = s * akp + c * akq;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const double apk = a[p * n + k], aqk = a[q * n + k];
                    a[p * n + k] = c * apk - s * aqk;
                    a[q * n + k] = s * apk + c * aqk;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const double vkp = v[k * n + p], vkq = v[k * n + q];
                    v[k * n + p] = c * vkp - s * vkq;
                    v[k * n + q] = s * vkp + c * vkq;
                }
            }
        }
    }
    std::size_t top = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (a[i * n + i] > a[top * n + top]) {
            top = i;
        }
    }
    return {a[top * n + top], v[(n - 1) * n + top]};
}

// A safe estimate of the highest eigenvalue of the matrix: the top Ritz
// value of a short Lanczos run plus its residual bound, capped by
// Gershgorin's bound.
double highest_eigenvalue(const NetworkMatrix& matrix)
{
    const std::size_t n = matrix.size();
    std::vector<double> v(n), previous(n, 0.0), w(n), scratch(n);
    // A fixed pseudo-random start, so that no mode is left out by symmetry
    // and the result is the same on every run.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (double& x : v) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        x = static_cast<double>(state >> 11) / static_cast<double>(1ull << 53) - 0.5;
    }
    const double start_norm = std::sqrt(dot(v, v));
    for (double& x : v) {
        x /= start_norm;
    }
    const double bound = matrix.row_bound();
    std::vector<double> alpha, beta;
    double beta_previous = 0.0;
    double estimate = 0.0;
    for (int step = 0; step < max_steps && static_cast<std::size_t>(step) < n; ++step) {
        matrix.apply(v, w, scratch);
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
        const TopPair top = top_eigenpair(alpha, beta);
        const double residual = b * std::fabs(top.last);
        estimate = top.value + residual;
        // b near 0: the run has spanned an invariant subspace.
        if (residual <= converged * std::fabs(top.value) || b <= 1e-14 * bound) {
            break;
        }
        beta.push_back(b);
        previous.swap(v);
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = w[i] / b;
        }
        beta_previous = b;
    }
    return std::min(estimate, bound);
}

bool all_finite(std::span<const double> values, double least)
{
    return std::all_of(values.begin(), values.end(), [least](double x) { return std::isfinite(x) && x >= least; });
}

bool well_formed(const SpringNetwork& network)
{
    const std::size_t masses = network.masses.size();
    const std::size_t springs = network.springs.size() / 2;
    const auto per_spring = [springs](std::span<const double> values, bool may_be_empty) {
        return values.size() == 1 || (values.size() == springs && springs > 0) || (may_be_empty && values.empty());
    };
    if (masses == 0 || network.positions.size() != 3 * masses || network.springs.size() % 2 != 0 ||
        !per_spring(network.stiffness, false) || !per_spring(network.damping, true)) {
        return false;
    }
    const double smallest_positive = std::numeric_limits<double>::min();
    return all_finite(network.positions, -std::numeric_limits<double>::infinity()) &&
           all_finite(network.masses, smallest_positive) && all_finite(network.stiffness, 0.0) &&
           all_finite(network.damping, 0.0) &&
           std::all_of(network.springs.begin(), network.springs.end(), [masses](std::uint32_t i) { return i < masses; });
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

}  // namespace

StepEstimate estimate_time_step(const SpringNetwork& network)
{
    StepEstimate estimate;
    if (!well_formed(network)) {
        return estimate;
    }
    const NetworkMatrix stiffness(network, network.stiffness);
    if (stiffness.empty()) {
        return estimate;
    }
    const double omega2 = highest_eigenvalue(stiffness);
    if (!(omega2 > 0.0)) {
        return estimate;
    }
    estimate.omega = std::sqrt(omega2);
    const double ratio = common_ratio(network);
    if (ratio >= 0.0) {
        estimate.gamma = omega2 * ratio;
    } else {
        const NetworkMatrix damping(network, network.damping);
        estimate.gamma = damping.empty() ? 0.0 : highest_eigenvalue(damping);
    }
    // The positive root of omega^2 dt^2 + 2 gamma dt - 4 = 0, in the form
    // that does not cancel when gamma is large.
    estimate.longest_step = 4.0 / (estimate.gamma + std::sqrt(estimate.gamma * estimate.gamma + 4.0 * omega2));
    estimate.known = true;
    return estimate;
}

}  // namespace check
