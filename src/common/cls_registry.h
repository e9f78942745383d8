#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

namespace zvr {

// Where the program keeps its few facts about this PC, below HKEY_CURRENT_USER.
inline const QString kRegistryHive = QStringLiteral("HKEY_CURRENT_USER");
inline const QString kRegistryKey = QStringLiteral("Software\\Orvane Duziduza\\ZVR100");

// The program's only access to the per-user key-value store: the native registry on Windows, an
// INI file in the user's config folder elsewhere. Keys are paths below a hive named by its
// registry name ("HKEY_CURRENT_USER", any case); "\" and "/" both separate path parts.
//
// Values keep one of three types across a round trip: text (QString), a 32-bit number (int) or
// bytes (QByteArray). Nothing is ever reported to the user: a missing key or value reads as the
// default, an unknown hive or a failed write only gives false.
class clsRegistry {
public:
    // Creates the key holding valueName: the value is stored as a 32-bit number when asNumber is
    // set, else as its text. (The store keeps no empty keys, so a value name is required.)
    bool CreateKey(const QString& keyPath, const QString& valueName, const QVariant& value,
                   const QString& hiveName, bool asNumber);
    // Deletes the key with all its subkeys and values. The hive itself is never deleted.
    bool DeleteKey(const QString& hiveName, const QString& keyPath);
    QStringList EnumKey(const QString& hiveName, const QString& keyPath);
    QStringList EnumValue(const QString& hiveName, const QString& keyPath);
    // The stored value (text cut at its first NUL, a 32-bit number, or bytes), or defaultValue
    // when the key or the value is missing.
    QVariant LoadValue(const QString& keyPath, const QString& valueName,
                       const QVariant& defaultValue, const QString& hiveName);
    // Text is stored as text; any other value as a 32-bit number when asNumber is set (false if
    // it has none), else as bytes. Creates the key when it is missing.
    bool SaveValue(const QString& keyPath, const QString& valueName, const QVariant& value,
                   const QString& hiveName, bool asNumber);

    // Puts the store into the given INI file on every platform (tests, portable use); an empty
    // path restores the default.
    static void setStorageFile(const QString& iniPath);
    // The INI file in use; empty when the native registry is.
    static QString storageFile();

private:
    enum class ValueKind { Text, Number, Bytes };

    // Registry handle of a predefined hive, 0 for any other name.
    static quint32 hiveHandle(const QString& hiveName);
    // The store opened at the hive's root, or null for an unknown hive.
    static std::unique_ptr<QSettings> openHive(const QString& hiveName);
    bool writeValue(const QString& keyPath, const QString& valueName, const QVariant& value,
                    const QString& hiveName, ValueKind kind);
};

} // namespace zvr
