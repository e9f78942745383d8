#include "screens/screen_factory.h"

#include "screens/screen_form.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zvr {

ScreenForm* CreateScreenForm(int n, Program& program, QWidget* parent) {
    Q_UNUSED(program);
    switch (n) {
    case 0:
        return new SystemConfigurationSlot(parent);
    default:
        break;
    }
    // Screens not built yet show their caption and nothing else.
    auto* form = new ScreenForm(n, ScreenCaption(n), parent);
    auto* layout = new QVBoxLayout(form);
    auto* caption = new QLabel(ScreenCaption(n), form);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    return form;
}

} // namespace zvr
