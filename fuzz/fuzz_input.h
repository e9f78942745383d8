#pragma once

// Shared by the harnesses: the fuzzer's bytes as the text the program would read.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace zvr::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Serial replies and files are Latin-1 on the wire; every byte is a character.
inline QString latin1(const uint8_t* data, size_t size) {
    return QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QStringList lines(const uint8_t* data, size_t size) {
    return latin1(data, size).split(QLatin1Char('\n'));
}

// A failed property: a finding, with the fuzzer's own crash report and input.
[[noreturn]] inline void fail() {
    __builtin_trap();
}

} // namespace zvr::fuzz
