/*
 * Saves the chosen port under the Device registry key; nullopt or -1 store 0, and 3 stores 3.
 */
#include "link/port_setting.h"

#include "common/cls_registry.h"

namespace zvr {

void SavePortSetting(std::optional<int> port) {
    const int stored = port && *port >= 0 ? *port : 0;
    clsRegistry().SaveValue(kRegistryKey + QStringLiteral("\\Device"),
                            QStringLiteral("DevCommPort"), stored, kRegistryHive, true);
}

} // namespace zvr
