#pragma once

#include <optional>

namespace zvr {

// Stores the PC port last chosen as the 32-bit number "DevCommPort" under "\\Device" of the
// program's registry key; a missing or negative port is stored as 0.
void SavePortSetting(std::optional<int> port);

} // namespace zvr
