#include "app/wait_box_form.h"

#include "common/user_prompts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zvr {

WaitBoxForm::WaitBoxForm(WaitBoxState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("WaitBox"));
    setModal(false);

    label_ = new QLabel(QStringLiteral(" Please wait ..."));
    label_->setObjectName(QStringLiteral("Label1"));
    progressBar1_ = new QProgressBar;
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setMinimum(0);
    progressBar1_->setMinimumWidth(280);

    stopButton_ = new QPushButton;
    stopButton_->setObjectName(QStringLiteral("btnStop"));
    connect(stopButton_, &QPushButton::clicked, &state_, &WaitBoxState::requestStop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(progressBar1_);
    layout->addWidget(stopButton_, 0, Qt::AlignRight);

    connect(&state_, &WaitBoxState::changed, this, &WaitBoxForm::paint);
    paint();
}

void WaitBoxForm::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void WaitBoxForm::paint() {
    setWindowTitle(state_.caption());
    progressBar1_->setMaximum(state_.progressMaximum());
    progressBar1_->setValue(state_.progress());
    progressBar1_->setVisible(state_.progressVisible());
    stopButton_->setText(state_.stopText());
    stopButton_->setVisible(!state_.stopText().isEmpty());
    // Shown without waiting: the caller goes on with its transfer.
    if (state_.isVisible() && !isVisible())
        show();
    else if (!state_.isVisible() && isVisible())
        hide();
}

} // namespace zvr
