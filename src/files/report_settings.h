#pragma once

#include "files/text_print_out.h"

#include <QChar>
#include <QList>

namespace zvr {

class SettingsStore;

// Every setting the store holds, for the printed report: one section per screen (its entry
// fields by their names, then its option settings), then the operation and status settings, then
// the parameters no screen shows, by group. Each parameter appears exactly once; the values are in
// display units with the unit, options with their meaning.
QList<ReportSection> AllSettingsSections(const SettingsStore& store, QChar decimalSeparator);

} // namespace zvr
