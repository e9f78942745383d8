#include "screens/screen_form.h"

#include "app/program_version.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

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

SystemConfigurationSlot::SystemConfigurationSlot(QWidget* parent)
    : ScreenForm(0, ScreenCaption(0), parent) {
    auto* frame = new QGroupBox(QStringLiteral("Version Numbers"), this);
    auto* grid = new QGridLayout(frame);
    const std::array<QString, 2> labels = {QStringLiteral("PC Windows Software"),
                                           QStringLiteral("ZVR-100")};
    for (int i = 0; i < 2; ++i) {
        auto* box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("txtVersion%1").arg(i));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignCenter);
        grid->addWidget(new QLabel(labels[static_cast<size_t>(i)], frame), i, 0);
        grid->addWidget(box, i, 1);
        txtVersion_[static_cast<size_t>(i)] = box;
    }
    txtVersion_[0]->setText(ShortProgramVersion());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addStretch();
    PaintControls(ShellControls::State{});
}

void SystemConfigurationSlot::PaintControls(const ShellControls::State& state) {
    const QColor colour = state.versionBoxesOpen ? kOpenColour : kClosedColour;
    for (QLineEdit* box : txtVersion_) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Text, Qt::black);
        box->setPalette(palette);
    }
    txtVersion_[1]->setText(state.versionText);
}

} // namespace zvr
