#pragma once

namespace zvr::cli {

class CliSession;

// meter: the metering poll of the windows, one printed row per decoded record.
void PollMeteringRows(CliSession& session);

} // namespace zvr::cli
