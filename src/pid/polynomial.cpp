/*
 * Arithmetic on real polynomials stored as ascending coefficients, and a root finder built on it.
 * PolynomialRoots trims the polynomial to its true degree and makes it monic. It then runs a
 * Durand-Kerner iteration that moves all root estimates together, clears imaginary noise and sorts
 * the roots.
 */
#include "pid/polynomial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zvr {

Polynomial Multiply(const Polynomial& a, const Polynomial& b) {
    if (a.empty() || b.empty())
        return {};
    // Example: {1, 2} times {0, 1} gives {0, 1, 2}.
    Polynomial out(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    }
    return out;
}

Polynomial Add(const Polynomial& a, const Polynomial& b) {
    // Trailing zeros are kept; Degree looks past them.
    Polynomial out(std::max(a.size(), b.size()), 0.0);
    for (size_t i = 0; i < a.size(); ++i)
        out[i] += a[i];
    for (size_t i = 0; i < b.size(); ++i)
        out[i] += b[i];
    return out;
}

int Degree(const Polynomial& a) {
    for (int i = static_cast<int>(a.size()) - 1; i >= 0; --i) {
        if (a[static_cast<size_t>(i)] != 0.0)
            return i;
    }
    return -1;
}

std::complex<double> Evaluate(const Polynomial& a, std::complex<double> s) {
    std::complex<double> v = 0.0;
    // Horner's rule, from the highest coefficient down.
    for (auto it = a.rbegin(); it != a.rend(); ++it)
        v = v * s + *it;
    return v;
}

std::vector<std::complex<double>> PolynomialRoots(const Polynomial& a) {
    using C = std::complex<double>;
    const int n = Degree(a);
    if (n < 1)
        return {};
    // Monic copy.
    Polynomial m(a.begin(), a.begin() + n + 1);
    const double lead = m.back();
    for (double& c : m)
        c /= lead;

    // Start on a circle of the Cauchy bound, at angles that are no symmetry of a real polynomial.
    double bound = 0.0;
    for (int i = 0; i < n; ++i)
        bound = std::max(bound, std::abs(m[static_cast<size_t>(i)]));
    bound += 1.0;
    std::vector<C> z(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        z[static_cast<size_t>(k)] = std::polar(bound, 0.4 + 2.0 * std::numbers::pi * k / n);

    for (int iter = 0; iter < 500; ++iter) {
        double change = 0.0;
        for (size_t i = 0; i < z.size(); ++i) {
            C denom = 1.0;
            for (size_t j = 0; j < z.size(); ++j) {
                if (j != i)
                    denom *= z[i] - z[j];
            }
            if (denom == C(0.0))
                denom = 1e-300;
            // Weierstrass step: p(z_i) divided by the product of z_i - z_j over every other
            // estimate.
            const C step = Evaluate(m, z[i]) / denom;
            z[i] -= step;
            // The change is relative for roots larger than 1 and absolute below that.
            change = std::max(change, std::abs(step) / std::max(1.0, std::abs(z[i])));
        }
        // The loop stops after 500 sweeps even if the change is still above the limit, and the
        // result gives no sign of it.
        if (change < 1e-15)
            break;
    }
    // Real polynomials: a root whose imaginary part is noise is real.
    for (C& r : z) {
        if (std::abs(r.imag()) < 1e-12 * std::max(1.0, std::abs(r)))
            r = C(r.real(), 0.0);
    }
    std::sort(z.begin(), z.end(), [](C x, C y) {
        // Largest real part first, so the least damped pole leads; a conjugate pair lists its
        // negative imaginary part first.
        return x.real() != y.real() ? x.real() > y.real() : x.imag() < y.imag();
    });
    return z;
}

} // namespace zvr
