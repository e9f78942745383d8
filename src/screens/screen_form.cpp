#include "screens/screen_form.h"

#include <array>

namespace zvr {

namespace {

const std::array<QString, ScreenForm::kScreenCount> kCaptions = {
    QStringLiteral("System Configuration"), QStringLiteral("Setting Adjustments"),
    QStringLiteral("Control Gain"),         QStringLiteral("Analysis"),
    QStringLiteral("Protection Settings"),  QStringLiteral("Metering, Operation and Alarms"),
};

} // namespace

QString ScreenCaption(int n) {
    return n >= 0 && n < ScreenForm::kScreenCount ? kCaptions[static_cast<size_t>(n)] : QString();
}

ScreenForm::ScreenForm(int tag, const QString& caption, QWidget* parent)
    : QWidget(parent), tag_(tag) {
    setObjectName(QStringLiteral("ZVR%1").arg(tag, 2, 10, QLatin1Char('0')));
    setWindowTitle(caption);
}

} // namespace zvr
