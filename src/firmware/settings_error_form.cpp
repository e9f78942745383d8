/*
 * Builds the modal dialog telling the person that the unit's settings cannot be restored. It shows
 * the message, then the selectable maker contact block below it, and an OK button that closes the
 * dialog through accept().
 */
#include "firmware/settings_error_form.h"

#include "common/maker_info.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

QString SettingsErrorForm::messageText() {
    return QStringLiteral("There was an error while upgrading the firmware. Some settings of the "
                          "unit cannot be restored as they are corrupted. The unit has to be sent "
                          "to factory. For information, please contact:");
}

SettingsErrorForm::SettingsErrorForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSettingsError"));
    setWindowTitle(kCaption);
    setModal(true);

    auto* message = new QLabel(messageText());
    message->setObjectName(QStringLiteral("lblMessage"));
    message->setWordWrap(true);
    auto* contact = new QLabel(kMakerContactBlock);
    contact->setObjectName(QStringLiteral("lblContact"));
    // Selectable so the person can copy the contact details, but not editable.
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    // The default button, so pressing Enter in the dialog closes it through OK.
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addSpacing(8);
    layout->addWidget(contact);
    layout->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(420);

    connect(ok, &QPushButton::clicked, this, &SettingsErrorForm::accept);
}

} // namespace zvr
