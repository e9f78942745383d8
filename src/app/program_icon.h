#pragma once

#include <QIcon>

namespace zvr {

// The program's own icon in every size it is drawn at (built into the program).
QIcon ProgramIcon();

} // namespace zvr
