/*
 * Frameless splash shown modally at start-up: the product line, product name, program version and
 * maker name, inside a boxed frame. A single-shot timer starts when the form appears and calls
 * accept after kShowTimeMs, which ends exec.
 */
#include "app/splash_form.h"

#include "common/maker_info.h"
#include "common/program_version.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace zvr {

namespace {
// A non-zero pointSizeDelta enlarges the font by that many points and makes it bold. Zero keeps
// the default font.
QLabel* label(const QString& name, const QString& text, int pointSizeDelta = 0) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    if (pointSizeDelta != 0) {
        QFont font = l->font();
        font.setPointSize(font.pointSize() + pointSizeDelta);
        font.setBold(true);
        l->setFont(font);
    }
    return l;
}
} // namespace

SplashForm::SplashForm(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Splash"));
    setModal(true);

    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(label(QStringLiteral("lblProductLine"), kProductLineText, 2));
    inner->addWidget(label(QStringLiteral("lblProductName"), QStringLiteral("Veltrix-ZVR-100"), 8));
    auto* versionRow = new QHBoxLayout;
    versionRow->addStretch();
    versionRow->addWidget(label(QStringLiteral("lblVersion"), QStringLiteral("Version")));
    versionRow->addWidget(label(QStringLiteral("lblAboutVersion"), ShortProgramVersion()));
    versionRow->addStretch();
    inner->addLayout(versionRow);
    inner->addSpacing(12);
    inner->addWidget(label(QStringLiteral("lblCompany"), kMakerNameLines));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);

    splashTimer_ = new QTimer(this);
    splashTimer_->setObjectName(QStringLiteral("SplashTimer"));
    // Single-shot with the show time as its interval, so it fires once for each start.
    splashTimer_->setSingleShot(true);
    splashTimer_->setInterval(kShowTimeMs);
    connect(splashTimer_, &QTimer::timeout, this, &SplashForm::timerFired);
}

void SplashForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The two seconds count from the moment the form is on screen.
    splashTimer_->start();
}

void SplashForm::timerFired() {
    splashTimer_->stop();
    // Closes with an Accepted result. This is the only way out, because reject is overridden to do
    // nothing.
    accept();
}

} // namespace zvr
