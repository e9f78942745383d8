/*
 * Predicts how the generator voltage answers a set-point step under given PID gains on the model
 * plant. ClosedLoopOf forms the closed loop's numerator and characteristic polynomial.
 * PredictStepResponse finds the poles and gives up unless all of them lie left of the imaginary
 * axis. It then sizes the run and the RK4 step from the slowest and fastest pole and integrates
 * the realisation that stateSpaceOf builds. UnitStepAt answers at chosen times: it sums the modes
 * when the poles are apart and falls back to the same integration otherwise.
 */
#include "pid/pid_prediction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvr {

namespace {

constexpr double kMinDuration = 3.0;
constexpr double kMaxDuration = 120.0;
// Slowest time constants to wait for: e^-14 leaves no final error worth a digit, even behind
// an overshoot several times the step.
constexpr double kTimeConstantsShown = 14.0;
// RK4 step against the fastest pole: |pole| h = 0.1 is accurate to far below a plot's pixel.
constexpr double kStepTimesFastestPole = 0.1;

// x' = A x + b u, y = c x + k u in controllable canonical form.
struct StateSpace {
    std::vector<double> a; // monic characteristic coefficients a0..a(n-1)
    std::vector<double> c;
    double k = 0.0;

    // Companion form: each state is the derivative of the one before, and the last takes u minus
    // the characteristic terms. x must have as many entries as a, and at least one.
    std::vector<double> derivative(const std::vector<double>& x, double u) const {
        const size_t n = x.size();
        std::vector<double> dx(n);
        for (size_t i = 0; i + 1 < n; ++i)
            dx[i] = x[i + 1];
        double last = u;
        for (size_t i = 0; i < n; ++i)
            last -= a[i] * x[i];
        dx[n - 1] = last;
        return dx;
    }
    double output(const std::vector<double>& x, double u) const {
        double y = k * u;
        for (size_t i = 0; i < x.size(); ++i)
            y += c[i] * x[i];
        return y;
    }
};

// Splits N/D, with n = deg D, into a direct term k plus a strictly proper rest, everything first
// divided by D's lead: k is N's s^n coefficient and c_i = N_i - k a_i. Example: a main field with
// KD has D = T s^2 + (1+KP) s + KI and N = KD s^2 + KP s + KI, which gives k = KD/T; the exciter's
// numerator of degree 2 gives k = 0. Coefficients of N above s^n are ignored.
StateSpace stateSpaceOf(const ClosedLoop& loop, int n) {
    const double lead = loop.characteristic[static_cast<size_t>(n)];
    StateSpace ss;
    ss.a.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ss.a[static_cast<size_t>(i)] = loop.characteristic[static_cast<size_t>(i)] / lead;
    std::vector<double> num(static_cast<size_t>(n) + 1, 0.0);
    for (size_t i = 0; i < loop.numerator.size() && i <= static_cast<size_t>(n); ++i)
        num[i] = loop.numerator[i] / lead;
    // A numerator as high as the denominator passes part of the step straight through.
    ss.k = num[static_cast<size_t>(n)];
    ss.c.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ss.c[static_cast<size_t>(i)] =
            num[static_cast<size_t>(i)] - ss.k * ss.a[static_cast<size_t>(i)];
    return ss;
}

void rk4Step(const StateSpace& ss, std::vector<double>& x, double u, double h) {
    // Classical fourth-order Runge-Kutta with u held over the step; shifted builds the trial state
    // x + f k.
    const auto shifted = [&](const std::vector<double>& k, double f) {
        std::vector<double> out(x);
        for (size_t i = 0; i < x.size(); ++i)
            out[i] += f * k[i];
        return out;
    };
    const std::vector<double> k1 = ss.derivative(x, u);
    const std::vector<double> k2 = ss.derivative(shifted(k1, h / 2), u);
    const std::vector<double> k3 = ss.derivative(shifted(k2, h / 2), u);
    const std::vector<double> k4 = ss.derivative(shifted(k3, h), u);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
}

Polynomial derivativeOf(const Polynomial& a) {
    Polynomial d;
    for (size_t i = 1; i < a.size(); ++i)
        d.push_back(a[i] * static_cast<double>(i));
    return d;
}

} // namespace

ClosedLoop ClosedLoopOf(const PidPlant& plant, const PidLoopGains& gains) {
    // Plant denominator; its numerator is 1.
    Polynomial plantDen = {1.0, plant.tdo};
    if (plant.field == FieldType::Exciter)
        plantDen = Multiply(plantDen, {1.0, plant.texc});
    ClosedLoop loop;
    // Controller Kg (KD s^2 + KP s + KI) / s.
    loop.numerator = {gains.kg * gains.ki, gains.kg * gains.kp, gains.kg * gains.kd};
    // This is 1 + C G = 0 multiplied by s and the plant denominator. Example: main field, T'do 2,
    // KP 3, KI 1, KD 0, Kg 1 gives {0, 1, 2} + {1, 3, 0} = {1, 4, 2}, that is 2 s^2 + 4 s + 1.
    loop.characteristic = Add(Multiply({0.0, 1.0}, plantDen), loop.numerator);
    return loop;
}

PredictedResponse PredictStepResponse(const PidPlant& plant, const PidLoopGains& gains,
                                      double stepPercent, double samplePeriod) {
    PredictedResponse out;
    out.target = out.initial + stepPercent;
    const ClosedLoop loop = ClosedLoopOf(plant, gains);
    const int n = Degree(loop.characteristic);
    if (n < 1 || !(samplePeriod > 0))
        return out;
    out.poles = PolynomialRoots(loop.characteristic);

    double slowest = std::numeric_limits<double>::infinity();
    double fastest = 0.0;
    for (const auto& pole : out.poles) {
        // A pole within 1e-9 of the axis counts as on it. The poles stay filled in, so a caller
        // can still show why the loop does not settle.
        if (!std::isfinite(pole.real()) || !std::isfinite(pole.imag()) || pole.real() >= -1e-9)
            return out;
        slowest = std::min(slowest, -pole.real());
        fastest = std::max(fastest, std::abs(pole));
    }
    out.settles = true;

    // slowest is the smallest decay rate |Re p|. Example: slowest 0.5 gives 14 / 0.5 = 28 s;
    // slowest 10 would give 1.4 s, which is raised to 3 s.
    const double duration = std::clamp(kTimeConstantsShown / slowest, kMinDuration, kMaxDuration);
    const int sampleCount = static_cast<int>(std::ceil(duration / samplePeriod));
    // Example: fastest |p| 45 at 0.01 s gives ceil(4.5) = 5 substeps of 0.002 s, so |p| h = 0.09.
    const int substeps =
        std::max(1, static_cast<int>(std::ceil(samplePeriod * fastest / kStepTimesFastestPole)));
    const double h = samplePeriod / substeps;

    const StateSpace ss = stateSpaceOf(loop, n);
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    out.samples.reserve(static_cast<size_t>(sampleCount) + 2);
    // The value just before the step, then the response from the instant of the step on.
    out.samples.emplace_back(0.0, out.initial);
    for (int i = 1; i <= sampleCount; ++i) {
        for (int k = 0; k < substeps; ++k)
            rk4Step(ss, x, stepPercent, h);
        out.samples.emplace_back(i * samplePeriod, out.initial + ss.output(x, stepPercent));
    }
    out.figures = ComputeStepFigures(out.samples, 0.0, out.initial, out.target);
    return out;
}

std::vector<double> UnitStepAt(const ClosedLoop& loop, const std::vector<double>& times) {
    const int n = Degree(loop.characteristic);
    if (n < 1)
        return {};
    const std::vector<std::complex<double>> poles = PolynomialRoots(loop.characteristic);
    double fastest = 0.0;
    double closest = std::numeric_limits<double>::infinity();
    // closest is the least distance between any two poles; with a single pole it stays infinite,
    // and the mode sum is used.
    for (size_t i = 0; i < poles.size(); ++i) {
        const auto& p = poles[i];
        if (!std::isfinite(p.real()) || !std::isfinite(p.imag()) || p.real() >= -1e-9)
            return {};
        fastest = std::max(fastest, std::abs(p));
        for (size_t j = 0; j < i; ++j)
            closest = std::min(closest, std::abs(p - poles[j]));
    }
    std::vector<double> out;
    out.reserve(times.size());

    // Simple, well-separated poles: y(t) = N(0)/D(0) + sum N(p) / (p D'(p)) e^(p t). Close poles
    // make the residues large and cancelling, so those loops are integrated instead.
    if (closest > 1e-4 * std::max(1.0, fastest)) {
        const Polynomial dD = derivativeOf(loop.characteristic);
        // Final value N(0)/D(0). D(0) is not zero here, since a root at zero would have been
        // rejected above.
        const double dc = loop.numerator.empty() ? 0.0 : loop.numerator[0] / loop.characteristic[0];
        std::vector<std::complex<double>> residues;
        for (const auto& p : poles)
            residues.push_back(Evaluate(loop.numerator, p) / (p * Evaluate(dD, p)));
        for (const double t : times) {
            std::complex<double> y = dc;
            for (size_t i = 0; i < poles.size(); ++i)
                y += residues[i] * std::exp(poles[i] * std::max(t, 0.0));
            out.push_back(y.real());
        }
        return out;
    }

    const StateSpace ss = stateSpaceOf(loop, n);
    const double hMax = kStepTimesFastestPole / fastest;
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    double now = 0.0;
    // Each time continues the integration from the last one; a time not after the last gives no
    // steps and repeats the current output.
    for (const double t : times) {
        const double span = std::max(0.0, t - now);
        const int steps = static_cast<int>(std::ceil(span / hMax));
        for (int k = 0; k < steps; ++k)
            rk4Step(ss, x, 1.0, span / steps);
        now = std::max(now, t);
        out.push_back(ss.output(x, 1.0));
    }
    return out;
}

} // namespace zvr
