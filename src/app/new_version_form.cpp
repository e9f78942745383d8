/*
 * Builds a modal notice that the unit's firmware is newer than this program, showing the version
 * held in the program state and the maker's contact block; OK closes it. Labels are created
 * without a parent and taken over by the dialog when the layout is installed on it. The minimum
 * width is set last, from the finished window title.
 */
#include "app/new_version_form.h"

#include "common/maker_info.h"
#include "common/program_state.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

namespace {
// Every text label here wraps by default. Only the two labels in the version row turn wrapping
// off, so the title and the number stay on one line.
QLabel* label(const QString& name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}
} // namespace

// A dialog with a parent is centred over it when shown, which is where this form belongs.
NewVersionForm::NewVersionForm(const ProgramState& state, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNewVersionFound"));
    setWindowTitle(QStringLiteral("ZVR-100 New Version Found"));
    setModal(true);

    auto* button = new QPushButton(QStringLiteral("OK"));
    button->setObjectName(QStringLiteral("cmdOK"));
    button->setDefault(true);

    auto* versionRow = new QHBoxLayout;
    auto* versionTitle = label(QStringLiteral("lblCurrentVersion"),
                               QStringLiteral("Current ZVR-100 firmware version:"));
    versionTitle->setWordWrap(false);
    versionRow->addWidget(versionTitle);
    // The third entry of state.VersionInfo is what appears beside the firmware version title.
    auto* version = label(QStringLiteral("lblZvr"), state.VersionInfo[2]);
    version->setWordWrap(false);
    versionRow->addWidget(version);
    versionRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(
        QStringLiteral("lblNewVersion"),
        QStringLiteral("The device indicates that there is a new version of Veltrix available. ")));
    layout->addWidget(
        label(QStringLiteral("lblGetNewVersion"),
              QStringLiteral("To communicate with the device you need to get the new Veltrix.")));
    layout->addLayout(versionRow);
    layout->addSpacing(8);
    layout->addWidget(label(QStringLiteral("lblContactTitle"),
                            QStringLiteral("For information, please contact:")));
    layout->addWidget(label(QStringLiteral("lblContact"), kMakerContactBlock));
    layout->addWidget(
        label(QStringLiteral("lblWithInfo"), QStringLiteral("with the following information.")));
    layout->addWidget(button, 0, Qt::AlignRight);

    connect(button, &QPushButton::clicked, this, &NewVersionForm::accept);

    // Wide enough for its own title beside the frame's buttons: window managers cut a title
    // longer than the window ("ZVR-100 Ne... ersion Found").
    QFont title = font();
    title.setBold(true);
    // The title's width in a bold font, plus room for the frame's icon and buttons. Example: a
    // title 260 pixels wide gives a minimum width of 260 + 140 = 400.
    setMinimumWidth(QFontMetrics(title).horizontalAdvance(windowTitle()) + kTitleButtonsRoom);
}

} // namespace zvr
