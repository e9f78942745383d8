#pragma once

#include <QString>

namespace zvr {

// A value axis a reader can trust: round tick values, as many decimals as the ticks need to
// differ, and never a span so small that every label reads the same.
struct AxisScale {
    double min = 0;
    double max = 1;
    double step = 0.2;
    int ticks = 6;    // tick marks including both ends
    int decimals = 1; // digits after the point that tell the ticks apart
    // "%.2f": the printf format Qt's value axes take.
    QString labelFormat() const { return QStringLiteral("%.%1f").arg(decimals); }
};

// The scale over lo..hi (either may be NaN when there is no data: a 0..1 scale) with at most
// maxTicks ticks. minSpan: the smallest span worth showing, e.g. a few counts of the reading, so a
// steady signal sits mid-axis with distinct labels instead of "2.0 2.0 2.0".
// Quarters (steps of 2.5 times a power of ten) need a decimal more than their power of ten: an
// axis whose labels have little room takes 1, 2 or 5 only.
enum class AxisSteps { WithQuarters, Short };
AxisScale NiceAxisScale(double lo, double hi, double minSpan, int maxTicks = 6,
                        AxisSteps steps = AxisSteps::WithQuarters);

} // namespace zvr
