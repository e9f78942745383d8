#pragma once

namespace zvr::cli {

class CliSession;

// The settings-file and report commands: read, write, diff and report.
void ReadSettingsFile(CliSession& session);
void WriteSettingsFile(CliSession& session);
void DiffSettingsFile(CliSession& session);
void WriteReport(CliSession& session);
// restore FILE [--calibration FILE]: a backup sent back, saved, read back and compared.
void RestoreBackupFile(CliSession& session);

} // namespace zvr::cli
