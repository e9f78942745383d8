/*
 * Maps a screen number to its form. Numbers 0 to 5 each build their own ScreenForm subclass from
 * the program. Any other number gets a bare ScreenForm that shows only its caption, centred, in a
 * vertical layout.
 */
#include "screens/screen_factory.h"

#include "screens/analysis_screen.h"
#include "screens/control_gains_screen.h"
#include "screens/metering_screen.h"
#include "screens/protection_screen.h"
#include "screens/screen_form.h"
#include "screens/setting_adjustments_screen.h"
#include "screens/system_configuration_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zvr {

// A number outside 0..5 is not an error: for example, n = 7 falls through to the placeholder,
// which is tagged 7 and named ZVR07.
ScreenForm* CreateScreenForm(int n, Program& program, QWidget* parent) {
    Q_UNUSED(program);
    switch (n) {
    case 0:
        return new SystemConfigurationScreen(program, parent);
    case 1:
        return new SettingAdjustmentsScreen(program, parent);
    case 2:
        return new ControlGainsScreen(program, parent);
    case 3:
        return new AnalysisScreen(program, parent);
    case 4:
        return new ProtectionScreen(program, parent);
    case 5:
        return new MeteringScreen(program, parent);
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
