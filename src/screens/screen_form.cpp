/*
 * Names each screen after its tag, padded to two digits (tag 3 gives ZVR03), and titles it with
 * the caption.
 */
#include "screens/screen_form.h"

namespace zvr {

ScreenForm::ScreenForm(int tag, const QString& caption, QWidget* parent)
    : QWidget(parent), tag_(tag) {
    setObjectName(QStringLiteral("ZVR%1").arg(tag, 2, 10, QLatin1Char('0')));
    setWindowTitle(caption);
}

} // namespace zvr
