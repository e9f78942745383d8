/*
 * A modal dialog that edits the three User Information texts in place. It fills three line edits
 * from the UserInfo it was given and, on OK only, copies them back and marks the information as
 * entered. Cancel goes through the unchanged QDialog::reject, so the earlier texts stay as they
 * were.
 */
#include "files/user_print_box.h"

#include "files/text_print_out.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

UserPrintBox::UserPrintBox(UserInfo& info, QWidget* parent) : QDialog(parent), info_(info) {
    setObjectName(QStringLiteral("UserPrintBox"));
    setWindowTitle(QStringLiteral("User Information"));
    setModal(true);

    struct Box {
        const char* name;
        const char* caption;
    };
    static constexpr std::array<Box, 3> kBoxes = {{
        {"txtPrintTitle", "Title to be added at top of data (54 Characters Max)"},
        {"txtSerialNumber", "Serial Number to be added at top of data (54 Characters Max)"},
        {"txtUserInformation", "Comments to be added at top of data (54 Characters Max)"},
    }};

    auto* layout = new QVBoxLayout(this);
    // Box i edits info.text[i], so the order of kBoxes must match UserInfo's order: title, serial
    // number, comments.
    for (size_t i = 0; i < kBoxes.size(); ++i) {
        auto* box = new QLineEdit(info.text[i], this);
        box->setObjectName(QString::fromLatin1(kBoxes[i].name));
        // Typing stops at 54 characters, and the next line makes the box wide enough for about
        // that many average characters.
        box->setMaxLength(kMaxLength);
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * kMaxLength);
        auto* caption = new QLabel(QString::fromLatin1(kBoxes[i].caption), this);
        caption->setBuddy(box);
        layout->addWidget(caption);
        layout->addWidget(box);
        boxes_[i] = box;
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // Enter pressed in any box presses OK.
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &UserPrintBox::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &UserPrintBox::reject);
}

void UserPrintBox::accept() {
    for (size_t i = 0; i < boxes_.size(); ++i)
        info_.text[i] = boxes_[i]->text();
    // Set even when all three texts are empty.
    info_.entered = true;
    QDialog::accept();
}

} // namespace zvr
