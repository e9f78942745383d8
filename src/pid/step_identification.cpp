#include "pid/step_identification.h"

#include "common/numeric_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace zvr {

const QString kIdentifyNoStep =
    QStringLiteral("Cannot identify the machine: there is no completed set-point step to fit.");
const QString kIdentifyOtherLoop = QStringLiteral(
    "Cannot identify the machine: the step is the %1 loop's. Only a step of the voltage loop "
    "(AVR, the Voltage Step Response tab) shows the machine's time constants.");
const QString kIdentifyNoisy = QStringLiteral(
    "Cannot identify the machine: the step (%1) is too small beside the records' own scatter "
    "(%2) to fix T'do%3. Step again with a larger step, or record more: Fast capture, and "
    "longer before the next step.");
const QString kIdentifyTooFew = QStringLiteral(
    "Cannot identify the machine: the step has too few samples (%1 while the voltage moved, %2 "
    "in all; at least %3 and %4 are needed). Use Fast capture and step again.");
const QString kIdentifySaturated = QStringLiteral(
    "Cannot identify the machine: the regulator output hit its limit (a flat top of %1 s). "
    "Step again with a smaller step.");
const QString kIdentifyNotSettled = QStringLiteral(
    "Cannot identify the machine: the response had not settled when the records end (it still "
    "moved by %1 over the last %2 s, beyond the records' scatter of %3). Let it settle before "
    "the next step.");
const QString kIdentifyPoorFit = QStringLiteral(
    "Cannot identify the machine: the model with the present gains leaves %1 % of the step "
    "unexplained, where the records' own scatter accounts for %2 %. The output may have been at "
    "its limit; step again with a smaller step.");
const QString kIdentifyNoFit = QStringLiteral(
    "Cannot identify the machine: no time constant between %1 and %2 s reproduces the response "
    "with the present gains.");

namespace {

constexpr double kTdoMin = 0.1;
constexpr double kTdoMax = 100.0;
constexpr double kTexcMin = 0.005;
// Records needed: after the step in all, and while the answer is still moving (before it settles).
constexpr int kMinSamples = 10;
constexpr int kMinMovingSamples = 5;
// The output held at a limit (within this many points of 0 or 100 %) for this many records.
constexpr int kFlatTopSamples = 2;
constexpr double kLimitBand = 0.5;
// The fit is judged against the records' own scatter: a residual beyond this many times it is
// something the model does not describe (the output at a limit, another loop acting). The
// model's own simplifications (the unit's sampling) leave a little of the step unexplained even
// on exact records: this share of it.
constexpr double kFitSigmas = 2.0;
constexpr double kModelShare = 0.005;
// The settling band is never narrower than this many times the scatter.
constexpr double kBandSigmas = 3.0;
// Below this many times the scatter, the step is lost in it.
constexpr double kMinStepSigmas = 5.0;
// A range wider than this ratio (high / low) fixes nothing to design for.
constexpr double kMaxRangeRatio = 2.0;
// Uncertainty: the values at which the rms residual grows by this share of the step (in
// quadrature), or by what the records' own scatter makes significant, if that is more.
constexpr double kRangeMargin = 0.003;
constexpr double kRangeSigmas = 2.0;
// How far the records' times may be off the step's, seconds: the unit's own delay in taking a
// command and a reading, and the PC port holding a reply's last characters until the line
// falls quiet (four character times, 8 ms at 4800 baud).
constexpr double kTimingSeconds = 0.01;
// An older export stamped the step when it was queued and each record when its reply was in:
// the records lie late by the time of the step's command and of their own reply on the wire:
// 0.16 s at 4800 baud, less at 9600. Offsets up to this are tried, in kOlderExportSteps.
constexpr double kOlderExportSeconds = 0.2;
constexpr int kOlderExportSteps = 10;

struct Fit {
    double cost = std::numeric_limits<double>::infinity(); // residual sum of squares
    double initial = 0.0;
    double change = 0.0;
};

// Least squares of y = y0 + A s over the records, given the model's unit answer s.
class StepFitter {
public:
    // shift: seconds added to each record's time from the step.
    StepFitter(const StepTestRecord& record, const UnitAvrGains& unit, FieldType field,
               double shift = 0.0)
        : unit_(unit), field_(field) {
        std::vector<std::pair<double, double>> after;
        for (const StepTestSample& s : record.samples) {
            if (!std::isfinite(s.value) || !std::isfinite(s.time))
                continue;
            if (s.time < record.stepTime)
                before_.push_back(s.value);
            else
                after.emplace_back(std::max(0.0, s.time - record.stepTime + shift), s.value);
        }
        // The model is evaluated in time order.
        std::stable_sort(after.begin(), after.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [t, v] : after) {
            times_.push_back(t);
            after_.push_back(v);
        }
    }

    int count() const { return static_cast<int>(before_.size() + after_.size()); }
    const std::vector<double>& times() const { return times_; }

    PidPlant plant(double tdo, double texc) const { return {tdo, texc, field_}; }

    Fit fit(double tdo, double texc) const {
        Fit f;
        const std::vector<double> s = UnitStepAt(UnitClosedLoop(plant(tdo, texc), unit_), times_);
        if (s.size() != times_.size())
            return f;
        // Normal equations of [1 s] [y0 A]' = y; the records before the step have s = 0.
        const double n = double(count());
        double ss = 0.0, sy = 0.0, s2 = 0.0, y1 = 0.0;
        for (size_t i = 0; i < s.size(); ++i) {
            ss += s[i];
            s2 += s[i] * s[i];
            sy += s[i] * after_[i];
            y1 += after_[i];
        }
        for (const double y : before_)
            y1 += y;
        const double det = n * s2 - ss * ss;
        if (!(std::abs(det) > 1e-12 * n * s2))
            return f;
        f.initial = (s2 * y1 - ss * sy) / det;
        f.change = (n * sy - ss * y1) / det;
        double cost = 0.0;
        for (const double y : before_)
            cost += std::pow(y - f.initial, 2);
        for (size_t i = 0; i < s.size(); ++i)
            cost += std::pow(after_[i] - f.initial - f.change * s[i], 2);
        f.cost = cost;
        return f;
    }

    std::vector<double> modelAt(double tdo, double texc, const Fit& f) const {
        std::vector<double> s = UnitStepAt(UnitClosedLoop(plant(tdo, texc), unit_), times_);
        for (double& v : s)
            v = f.initial + f.change * v;
        return s;
    }

private:
    UnitAvrGains unit_;
    FieldType field_;
    std::vector<double> before_; // values before the step
    std::vector<double> times_;  // after the step, s from it
    std::vector<double> after_;
};

// Golden-section minimum of f over [a, b].
double goldenMinimum(const std::function<double(double)>& f, double a, double b, double tol) {
    const double r = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - r * (b - a);
    double d = a + r * (b - a);
    double fc = f(c);
    double fd = f(d);
    while (b - a > tol) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = f(d);
        }
    }
    return fc < fd ? c : d;
}

// Grid over [lo, hi] then golden section around the best point: robust to a cost with flat
// unstable regions (infinite) and cheap for the one-dimensional searches here.
double searchMinimum(const std::function<double(double)>& f, double lo, double hi, int grid) {
    int best = 0;
    double bestCost = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= grid; ++i) {
        const double c = f(lo + (hi - lo) * i / grid);
        if (c < bestCost) {
            bestCost = c;
            best = i;
        }
    }
    const double step = (hi - lo) / grid;
    const double a = std::max(lo, lo + (best - 1) * step);
    const double b = std::min(hi, lo + (best + 1) * step);
    return goldenMinimum(f, a, b, 1e-5);
}

// Where a cost profile, at its minimum at x0, crosses `limit` going towards `bound` (log space).
double crossing(const std::function<double(double)>& profile, double x0, double bound,
                double limit) {
    double inside = x0;
    double outside = bound;
    double step = 0.01 * (bound > x0 ? 1.0 : -1.0);
    // Walk out in growing steps until the cost is past the limit, then halve the bracket.
    for (double x = x0 + step;; step *= 1.6, x = inside + step) {
        if ((bound > x0 && x >= bound) || (bound < x0 && x <= bound)) {
            if (profile(bound) <= limit)
                return bound;
            break;
        }
        if (profile(x) > limit) {
            outside = x;
            break;
        }
        inside = x;
    }
    for (int i = 0; i < 30; ++i) {
        const double mid = (inside + outside) / 2.0;
        (profile(mid) > limit ? outside : inside) = mid;
    }
    return (inside + outside) / 2.0;
}

// The flat top of the output: the longest run of records after the step with the output at 0 %
// or 100 % of its range. Seconds from the first to the last record of the run.
double flatTop(const std::vector<StepTestSample>& samples, double stepTime) {
    double longest = 0.0;
    int run = 0;
    double start = 0.0;
    for (const StepTestSample& s : samples) {
        if (s.time < stepTime || !std::isfinite(s.output))
            continue;
        if (s.output <= kLimitBand || s.output >= 100.0 - kLimitBand) {
            if (run++ == 0)
                start = s.time;
            if (run >= kFlatTopSamples)
                longest = std::max(longest, s.time - start);
        } else {
            run = 0;
        }
    }
    return longest;
}

QString seconds(double v, QChar sep) {
    return FormatPicture(v, QStringLiteral("0.00"), sep);
}

} // namespace

ClosedLoop UnitClosedLoop(const PidPlant& plant, const UnitAvrGains& unit) {
    if (unit.gains.kd == 0.0)
        return ClosedLoopOf(plant, unit.gains);
    // Controller Kg ((KP s + KI)(1 + s TD) + KD s^2) / (s (1 + s TD)).
    const PidLoopGains& g = unit.gains;
    const double td = std::max(unit.td, kUnitDerivativeSeconds);
    Polynomial plantDen = {1.0, plant.tdo};
    if (plant.field == FieldType::Exciter)
        plantDen = Multiply(plantDen, {1.0, plant.texc});
    ClosedLoop loop;
    loop.numerator = Add(Multiply({g.kg * g.ki, g.kg * g.kp}, {1.0, td}), {0.0, 0.0, g.kg * g.kd});
    loop.characteristic = Add(Multiply(Multiply({0.0, 1.0}, {1.0, td}), plantDen), loop.numerator);
    return loop;
}

namespace {

QString loopName(StepLoop loop) {
    switch (loop) {
    case StepLoop::Voltage:
        return QStringLiteral("voltage (AVR)");
    case StepLoop::FieldCurrent:
        return QStringLiteral("field current (FCR)");
    case StepLoop::ReactivePower:
        return QStringLiteral("reactive power (VAR)");
    case StepLoop::PowerFactor:
        return QStringLiteral("power factor (PF)");
    }
    return {};
}

QString volts(double v) {
    return FormatPicture(v, QStringLiteral("0.000"), QLatin1Char('.')) + QStringLiteral(" V");
}

// One standard deviation of steady records, from their successive differences (a slow drift
// does not count), never below what rounding to the meter's count scatters (count / sqrt 12).
double scatterOf(const std::vector<double>& values, double resolution) {
    const double rounding = resolution / std::sqrt(12.0);
    if (values.size() < 3)
        return rounding;
    double sum = 0.0;
    for (size_t i = 1; i < values.size(); ++i)
        sum += std::pow(values[i] - values[i - 1], 2);
    return std::max(std::sqrt(sum / (2.0 * double(values.size() - 1))), rounding);
}

// The fit of one set of times: the best values and the ranges over which the cost stays near.
struct TimedFit {
    Fit fit;
    double tdo = 0.0;
    double texc = 0.0;
    IdentifiedValue tdoRange;
    IdentifiedValue texcRange;
    int count = 0;
};

TimedFit fitTimes(const StepFitter& fitter, FieldType field) {
    TimedFit out;
    out.count = fitter.count();
    const double lo = std::log(kTdoMin);
    const double hi = std::log(kTdoMax);
    const double loExc = std::log(kTexcMin);
    double bestTdo = 0.0;
    double bestTexc = 0.0;

    // Texc below T'do: the plant is symmetric in the two, the exciter is the faster one.
    const auto texcProfile = [&](double logTdo) {
        const auto cost = [&](double logTexc) {
            return fitter.fit(std::exp(logTdo), std::exp(logTexc)).cost;
        };
        const double x = searchMinimum(cost, loExc, logTdo, 24);
        return std::pair(x, cost(x));
    };
    const auto tdoProfile = [&](double logTexc) {
        const auto cost = [&](double logTdo) {
            return fitter.fit(std::exp(logTdo), std::exp(logTexc)).cost;
        };
        const double x = searchMinimum(cost, logTexc, hi, 24);
        return std::pair(x, cost(x));
    };

    if (field == FieldType::Main) {
        const auto cost = [&](double x) { return fitter.fit(std::exp(x), 0.0).cost; };
        bestTdo = std::exp(searchMinimum(cost, lo, hi, 60));
    } else {
        // Coarse grid over both, then alternate one-dimensional searches from the best cell.
        double best = std::numeric_limits<double>::infinity();
        double x = 0, y = 0;
        for (int i = 0; i <= 40; ++i) {
            const double a = lo + (hi - lo) * i / 40;
            for (int j = 0; j <= 24; ++j) {
                const double b = loExc + (a - loExc) * j / 24;
                const double c = fitter.fit(std::exp(a), std::exp(b)).cost;
                if (c < best) {
                    best = c;
                    x = a;
                    y = b;
                }
            }
        }
        for (int round = 0; round < 20; ++round) {
            const double x0 = x, y0 = y;
            const auto cost = [&](double a) { return fitter.fit(std::exp(a), std::exp(y)).cost; };
            x = goldenMinimum(cost, std::max(y, x - 0.3), std::min(hi, x + 0.3), 1e-6);
            const auto costExc = [&](double b) {
                return fitter.fit(std::exp(x), std::exp(b)).cost;
            };
            y = goldenMinimum(costExc, std::max(loExc, y - 0.3), std::min(x, y + 0.3), 1e-6);
            if (std::abs(x - x0) < 1e-5 && std::abs(y - y0) < 1e-5)
                break;
        }
        bestTdo = std::exp(x);
        bestTexc = std::exp(y);
    }
    out.tdo = bestTdo;
    out.texc = bestTexc;
    out.fit = fitter.fit(bestTdo, bestTexc);
    if (!std::isfinite(out.fit.cost) || std::abs(out.fit.change) < 1e-12)
        return out;

    // The range: where the cost (re-fitted over the other time constant for an exciter field)
    // stays below the limit.
    const int n = out.count;
    const int parameters = field == FieldType::Main ? 3 : 4;
    const double limit =
        out.fit.cost * (1.0 + kRangeSigmas * kRangeSigmas / std::max(1, n - parameters)) +
        n * std::pow(kRangeMargin * out.fit.change, 2);
    if (field == FieldType::Main) {
        const auto profile = [&](double x) { return fitter.fit(std::exp(x), 0.0).cost; };
        const double x0 = std::log(bestTdo);
        out.tdoRange = {bestTdo, std::exp(crossing(profile, x0, lo, limit)),
                        std::exp(crossing(profile, x0, hi, limit))};
    } else {
        const auto byTdo = [&](double x) { return texcProfile(x).second; };
        const auto byTexc = [&](double y) { return tdoProfile(y).second; };
        const double x0 = std::log(bestTdo);
        const double y0 = std::log(bestTexc);
        out.tdoRange = {bestTdo, std::exp(crossing(byTdo, x0, std::max(lo, y0), limit)),
                        std::exp(crossing(byTdo, x0, hi, limit))};
        out.texcRange = {bestTexc, std::exp(crossing(byTexc, y0, loExc, limit)),
                         std::exp(crossing(byTexc, y0, x0, limit))};
    }
    return out;
}

void widen(IdentifiedValue& range, const IdentifiedValue& other) {
    range.low = std::min(range.low, other.low);
    range.high = std::max(range.high, other.high);
}

} // namespace

StepIdentification IdentifyFromStep(const StepTestRecord& record, const UnitAvrGains& unit,
                                    FieldType field) {
    StepIdentification id;
    id.field = field;

    if (record.loop != StepLoop::Voltage) {
        id.refusal = IdentifyRefusal::OtherLoop;
        id.message = kIdentifyOtherLoop.arg(loopName(record.loop));
        return id;
    }

    // The set-point change and the records on each side of the step.
    double before = NAN, after = NAN;
    std::vector<double> beforeValues;
    std::vector<QPointF> points;
    for (const StepTestSample& s : record.samples) {
        if (!std::isfinite(s.value))
            continue;
        if (s.time < record.stepTime) {
            if (std::isfinite(s.setpoint))
                before = s.setpoint;
            beforeValues.push_back(s.value);
        } else {
            if (std::isfinite(s.setpoint))
                after = s.setpoint;
            points.emplace_back(s.time, s.value);
        }
    }
    if (!std::isfinite(before) || !std::isfinite(after) || before == after ||
        beforeValues.empty() || points.empty()) {
        id.refusal = points.empty() || beforeValues.empty() ? IdentifyRefusal::TooFewSamples
                                                            : IdentifyRefusal::NoStep;
        id.message =
            id.refusal == IdentifyRefusal::NoStep
                ? kIdentifyNoStep
                : kIdentifyTooFew.arg(0).arg(points.size()).arg(kMinMovingSamples).arg(kMinSamples);
        return id;
    }

    // The records' own scatter, from those before the step; the value it started from is their
    // mean, not one noisy reading.
    std::vector<QPointF> all = points;
    for (const double v : beforeValues)
        all.emplace_back(0.0, v);
    const double resolution = ReadingResolution(all);
    id.scatter = scatterOf(beforeValues, resolution);
    double initial = 0.0;
    for (const double v : beforeValues)
        initial += v;
    initial /= double(beforeValues.size());
    const double noiseBand = std::max(resolution, kBandSigmas * id.scatter);
    const double setChange = std::abs(after - before);
    const auto noisy = [&](const QString& range) {
        id.refusal = IdentifyRefusal::TooNoisy;
        id.message = kIdentifyNoisy.arg(volts(setChange), volts(id.scatter), range);
        return id;
    };

    id.recorded = ComputeStepFigures(points, record.stepTime, initial, after, noiseBand);
    if (id.recorded.verdict == StepVerdict::NoChange ||
        (id.recorded.verdict == StepVerdict::NotReached && setChange < kMinStepSigmas * id.scatter))
        return noisy(QString());
    // Records while the voltage moved are counted on the fitted model's answer below, free of
    // the scatter.
    const auto tooFew = [&](int moving) {
        id.refusal = IdentifyRefusal::TooFewSamples;
        id.message =
            kIdentifyTooFew.arg(moving).arg(points.size()).arg(kMinMovingSamples).arg(kMinSamples);
        return id;
    };
    if (static_cast<int>(points.size()) < kMinSamples || !id.recorded.valid) {
        int moving = 0;
        for (const QPointF& p : points)
            if (p.x() - record.stepTime <= id.recorded.settlingTime)
                ++moving;
        return tooFew(moving);
    }
    if (setChange < kMinStepSigmas * id.scatter)
        return noisy(QString());

    if (const double top = flatTop(record.samples, record.stepTime); top > 0) {
        id.refusal = IdentifyRefusal::Saturated;
        id.message = kIdentifySaturated.arg(seconds(top, QLatin1Char('.')));
        return id;
    }

    // Settled: over the last quarter of the records no drift left (a slow creep) and no swing
    // about the final value beyond the records' own scatter. The band is never narrower than
    // the scatter, nor the drift judged finer than the scatter lets its slope be read.
    {
        const double change = std::abs(id.recorded.finalValue - initial);
        const double band = std::max(0.02 * change, noiseBand);
        const size_t from = points.size() - std::max<size_t>(3, points.size() / 4);
        double st = 0, sy = 0, stt = 0, sty = 0;
        const double n = double(points.size() - from);
        for (size_t i = from; i < points.size(); ++i) {
            st += points[i].x();
            sy += points[i].y();
            stt += points[i].x() * points[i].x();
            sty += points[i].x() * points[i].y();
        }
        const double spread = std::max(n * stt - st * st, 1e-12);
        const double slope = (n * sty - st * sy) / spread;
        const double span = points.back().x() - points[from].x();
        const double drift = std::abs(slope) * span;
        const double driftError = id.scatter * std::sqrt(n / spread) * span;
        // Still swinging about its final value: the last quarter scatters beyond the records'
        // own scatter.
        double swing = 0.0;
        for (size_t i = from; i < points.size(); ++i)
            swing += std::pow(points[i].y() - sy / n, 2);
        swing = std::sqrt(swing / n);
        if (drift > std::max(band, kBandSigmas * driftError) ||
            swing > std::max(0.02 * change, kFitSigmas * id.scatter)) {
            id.refusal = IdentifyRefusal::NotSettled;
            id.message =
                kIdentifyNotSettled.arg(volts(std::max(drift, 2.0 * swing)),
                                        seconds(span, QLatin1Char('.')), volts(id.scatter));
            return id;
        }
    }

    // The fit on the records' times, and on times off by what they may be off by: the ranges
    // take in every one of them. An older export's records lie late by an unknown part of
    // kOlderExportSeconds: the offset that fits best is taken, and the ranges take in every
    // offset that fits about as well.
    std::vector<double> shifts = {0.0, -kTimingSeconds, kTimingSeconds};
    if (!record.unitTimes) {
        shifts.clear();
        for (int k = 0; k <= kOlderExportSteps; ++k)
            shifts.push_back(-kOlderExportSeconds * k / kOlderExportSteps);
    }
    std::vector<TimedFit> fits;
    size_t chosen = 0;
    for (const double shift : shifts) {
        fits.push_back(fitTimes(StepFitter(record, unit, field, shift), field));
        if (!record.unitTimes && fits.back().fit.cost < fits[chosen].fit.cost)
            chosen = fits.size() - 1;
    }
    const StepFitter fitter(record, unit, field, shifts[chosen]);
    const TimedFit& best = fits[chosen];
    id.samplesUsed = best.count;
    if (!std::isfinite(best.fit.cost) || std::abs(best.fit.change) < 1e-12) {
        id.refusal = IdentifyRefusal::NoFit;
        id.message = kIdentifyNoFit.arg(kTdoMin).arg(kTdoMax);
        return id;
    }
    const int n = best.count;
    const Fit& fit = best.fit;
    const double rms = std::sqrt(fit.cost / n);
    id.residualPercent = rms / std::abs(fit.change) * 100.0;
    const double explained = std::hypot(kFitSigmas * id.scatter, kModelShare * fit.change);
    if (rms > explained) {
        id.refusal = IdentifyRefusal::NoFit;
        id.message = kIdentifyPoorFit.arg(
            FormatPicture(id.residualPercent, QStringLiteral("0.0")),
            FormatPicture(explained / std::abs(fit.change) * 100.0, QStringLiteral("0.0")));
        return id;
    }
    {
        // The model's answer settles (2 % of the step) after this many of the records.
        const std::vector<double> model = fitter.modelAt(best.tdo, best.texc, fit);
        const double band = 0.02 * std::abs(fit.change);
        const double final = fit.initial + fit.change;
        int modelMoving = 0;
        for (size_t i = 0; i < model.size(); ++i)
            if (std::abs(model[i] - final) > band)
                modelMoving = int(i) + 1;
        if (modelMoving < kMinMovingSamples)
            return tooFew(modelMoving);
    }
    id.initial = fit.initial;
    id.change = fit.change;
    id.tdo = best.tdoRange;
    id.texc = best.texcRange;
    // What the scatter alone leaves open: too wide a range, and the step says too little.
    if (id.tdo.high > kMaxRangeRatio * id.tdo.low)
        return noisy(QStringLiteral(" (it could be anything from %1 to %2 s)")
                         .arg(seconds(id.tdo.low, QLatin1Char('.')),
                              seconds(id.tdo.high, QLatin1Char('.'))));
    const int parameters = field == FieldType::Main ? 3 : 4;
    const double asGood =
        fit.cost * (1.0 + kRangeSigmas * kRangeSigmas / std::max(1, n - parameters)) +
        n * std::pow(kRangeMargin * fit.change, 2);
    for (size_t k = 0; k < fits.size(); ++k) {
        const TimedFit& other = fits[k];
        if (k == chosen || !std::isfinite(other.fit.cost) ||
            (!record.unitTimes && other.fit.cost > asGood))
            continue;
        widen(id.tdo, other.tdoRange);
        if (field == FieldType::Exciter)
            widen(id.texc, other.texcRange);
    }

    // The model's answer for the overlay, from the last record before the step.
    const std::vector<double> model = fitter.modelAt(best.tdo, best.texc, fit);
    id.model.emplace_back(record.stepTime, fit.initial);
    for (size_t i = 0; i < model.size(); ++i)
        id.model.emplace_back(record.stepTime + fitter.times()[i], model[i]);
    id.refusal = IdentifyRefusal::None;
    return id;
}

QString IdentificationText(const StepIdentification& id, QChar sep) {
    if (!id.ok())
        return id.message;
    const auto value = [&](const QString& name, const IdentifiedValue& v) {
        return QStringLiteral("%1 %2 s (%3 to %4 s)")
            .arg(name, seconds(v.value, sep), seconds(v.low, sep), seconds(v.high, sep));
    };
    QString text = value(QStringLiteral("T'do"), id.tdo);
    if (id.field == FieldType::Exciter)
        text += QStringLiteral("  ") + value(QStringLiteral("Texc"), id.texc);
    return text + QStringLiteral("  Residual %1 % of the step")
                      .arg(FormatPicture(id.residualPercent, QStringLiteral("0.0"), sep));
}

} // namespace zvr
