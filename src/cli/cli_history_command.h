#pragma once

namespace zvr::cli {

class CliSession;

// history: the commissioning journal, as text or JSON.
void ListHistory(CliSession& session);

} // namespace zvr::cli
