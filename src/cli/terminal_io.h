#pragma once

#include <QString>

#include <optional>

namespace zvr::cli {

// The few things the command line needs from the terminal, behind one small platform layer.

// True when standard input / standard error is an interactive terminal (not a pipe or a file).
bool StdinIsTerminal();
bool StderrIsTerminal();

// Writes prompt to standard error and reads one line from the terminal with echo switched off.
// std::nullopt when there is no terminal or input ended.
std::optional<QString> ReadHiddenLine(const QString& prompt);
// Writes prompt to standard error and reads one line from standard input (echo on).
std::optional<QString> ReadLine(const QString& prompt);

// Writes bytes to standard output unchanged (no line-end translation) and flushes; false when
// they could not all be written.
bool WriteStdout(const QByteArray& bytes);

} // namespace zvr::cli
