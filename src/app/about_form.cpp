/*
 * Builds the modal About dialog and watches two of its labels for a hidden mouse gesture. Each
 * mouse move over lblAboutVersion or Label8 goes through eventFilter to AboutGestureFor, which
 * decides from the label name, buttons and modifiers what to do. ShowFullVersion swaps the label
 * to the full version text. ToggleFactoryMode asks for confirmation through UserPrompts, then
 * flips ProgramState's FactoryMode and the shell's factory menu visibility to match.
 * factoryGestureHandled_ limits this to one question per held gesture. It is cleared on button
 * release, on a non-matching move and on every showing; each showing also restores the short
 * version text.
 */
#include "app/about_form.h"

#include "common/maker_info.h"
#include "common/program_state.h"
#include "common/program_version.h"
#include "common/shell_controls.h"
#include "common/user_prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

namespace {

// These object names double as the gesture's keys. AboutGestureFor compares against them, so
// renaming a label silently disables its gesture.
const QString kVersionLabel = QStringLiteral("lblAboutVersion");
const QString kFactoryLabel = QStringLiteral("Label8");

QLabel* label(const QString& name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

} // namespace

AboutGesture AboutGestureFor(const QString& labelName, Qt::MouseButtons buttons,
                             Qt::KeyboardModifiers modifiers) {
    constexpr Qt::KeyboardModifiers kHeld = Qt::ControlModifier | Qt::ShiftModifier;
    // Modifiers outside this mask, such as the keypad flag, are ignored. For example,
    // Ctrl+Shift+Alt masks to three bits, does not equal kHeld, and gives None.
    constexpr Qt::KeyboardModifiers kWatched =
        Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
    // The test is for equality, so the right button together with the left button also gives None.
    if (buttons != Qt::RightButton || (modifiers & kWatched) != kHeld)
        return AboutGesture::None;
    if (labelName == kVersionLabel)
        return AboutGesture::ShowFullVersion;
    if (labelName == kFactoryLabel)
        return AboutGesture::ToggleFactoryMode;
    return AboutGesture::None;
}

AboutForm::AboutForm(ProgramState& state, ShellControls& controls, UserPrompts& prompts,
                     QWidget* parent)
    : QDialog(parent), state_(state), controls_(controls), prompts_(prompts) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Veltrix-ZVR-100"));
    setModal(true);

    auto* name = label(QStringLiteral("lblProductName"), QStringLiteral("Veltrix-ZVR-100"));
    QFont nameFont = name->font();
    nameFont.setPointSize(nameFont.pointSize() + 6);
    nameFont.setBold(true);
    name->setFont(nameFont);

    lblAboutVersion_ = label(kVersionLabel, ShortProgramVersion());
    label8_ = label(kFactoryLabel, QStringLiteral("Refer to Catalog Number : "));
    auto* button = new QPushButton(QStringLiteral("OK"));
    button->setObjectName(QStringLiteral("Command3d1"));

    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(label(QStringLiteral("lblVersion"), QStringLiteral("Version")));
    versionRow->addWidget(lblAboutVersion_);
    versionRow->addStretch();
    auto* catalogRow = new QHBoxLayout;
    catalogRow->addWidget(label8_);
    catalogRow->addWidget(label(QStringLiteral("lblPartNumber"), QStringLiteral("ZVR-100-CD")));
    catalogRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("lblProductLine"), kProductLineText));
    layout->addWidget(name);
    layout->addLayout(versionRow);
    layout->addSpacing(8);
    layout->addLayout(catalogRow);
    layout->addWidget(
        label(QStringLiteral("lblContactTitle"),
              QStringLiteral("For information concerning this product, please contact:")));
    layout->addWidget(label(QStringLiteral("lblContact"), kMakerContactBlock));
    layout->addWidget(button, 0, Qt::AlignRight);

    // Mouse moves with a button held reach the label that took the press; no tracking needed.
    lblAboutVersion_->installEventFilter(this);
    label8_->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, &AboutForm::accept);
}

void AboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A full version shown by the gesture lasts only until the form is shown again.
    lblAboutVersion_->setText(ShortProgramVersion());
    factoryGestureHandled_ = false;
}

bool AboutForm::eventFilter(QObject* watched, QEvent* event) {
    // Events for any other object go straight to the base filter.
    if (watched != lblAboutVersion_ && watched != label8_)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        // A release re-arms the factory gesture, so the next press over Label8 can ask again.
        factoryGestureHandled_ = false;
    } else if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        switch (AboutGestureFor(watched->objectName(), move->buttons(), move->modifiers())) {
        case AboutGesture::ShowFullVersion:
            lblAboutVersion_->setText(FullProgramVersion());
            break;
        case AboutGesture::ToggleFactoryMode:
            if (!factoryGestureHandled_) {
                factoryGestureHandled_ = true;
                toggleFactoryMode();
            }
            break;
        case AboutGesture::None:
            // A move without the gesture also re-arms it. Letting go of Ctrl mid-press and
            // pressing it again therefore asks a second time.
            factoryGestureHandled_ = false;
            break;
        }
    }
    // Every path hands the event on and returns the base result, so the labels still receive their
    // mouse events.
    return QDialog::eventFilter(watched, event);
}

void AboutForm::toggleFactoryMode() {
    const QString question = state_.FactoryMode
                                 ? QStringLiteral("Are you sure to disable the Factory Mode?")
                                 : QStringLiteral("Are you sure to enable the Factory Mode?");
    // Any answer but Ok, including Cancel or closing the box, leaves the mode unchanged.
    if (prompts_.messageBox(question, QStringLiteral("Factory Mode"), MsgIcon::None,
                            MsgButtons::OkCancel) != MsgAnswer::Ok)
        return;
    state_.FactoryMode = !state_.FactoryMode;
    const bool visible = state_.FactoryMode;
    // The new visibility is captured by value and applied to the shell state inside change.
    controls_.change([visible](ShellControls::State& s) { s.factoryMenuVisible = visible; });
}

} // namespace zvr
