/*
 * Maps registry-style hive names and key paths onto QSettings: either the native registry, or one
 * INI file in which each hive is a top-level group. Every public call opens a fresh QSettings
 * through openHive, enters the key with beginGroup, and drops the object when the call ends, so no
 * store handle outlives a call. Writes pass through writeValue, which turns the value into text, a
 * 32-bit number or bytes, syncs, and reports the status. Reads pass through decodeValue, which
 * undoes the INI number tag and turns stored numbers into int. The only shared state is the
 * storage file override.
 */
#include "common/cls_registry.h"

#include "common/rounding.h"

#include <QSettings>
#include <QStandardPaths>

#include <limits>
#include <optional>

namespace zvr {

namespace {

// Pairs a hive's registry name with its handle; the handle is what hiveHandle returns and openHive
// tests.
struct PredefinedHive {
    const char* name;
    quint32 handle;
};

// Searched in order by hiveHandle and hiveRootName; no entry has handle 0, so 0 can stand for an
// unknown name.
constexpr PredefinedHive kHives[] = {
    {"HKEY_CLASSES_ROOT", 0x80000000u},   {"HKEY_CURRENT_USER", 0x80000001u},
    {"HKEY_LOCAL_MACHINE", 0x80000002u},  {"HKEY_USERS", 0x80000003u},
    {"HKEY_CURRENT_CONFIG", 0x80000005u}, {"HKEY_DYN_DATA", 0x80000006u},
};

// An INI file reads every plain value back as text, so a 32-bit number is kept as the two-item
// list "REG_DWORD, n". QSettings quotes any text that holds a comma, so no text reads back as it.
const QString kNumberTag = QStringLiteral("REG_DWORD");

// A function-local static, built on first use; empty means no override.
QString& storageOverride() {
    static QString path;
    return path;
}

QString defaultIniFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvane Duziduza/ZVR100.ini");
}

// Returns the table's own spelling, so a hive name in any case lands in the same INI group.
QString hiveRootName(quint32 handle) {
    for (const PredefinedHive& hive : kHives) {
        if (hive.handle == handle)
            return QString::fromLatin1(hive.name);
    }
    return {};
}

// QSettings form of a key path: parts joined by "/", empty parts dropped.
QString settingsPath(const QString& keyPath) {
    QString path = keyPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "\Software\\A/B\" becomes "Software/A/B"; a path made only of separators becomes empty,
    // which callers treat as the hive root.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// A separator in a value name would silently turn it into a subkey.
bool isUsableValueName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

bool isIni(const QSettings& settings) {
    return settings.format() == QSettings::IniFormat;
}

// Doubles and floats go through RoundHalfEvenToInt32; anything else must convert to a whole number
// within qint32, so 3000000000, "abc" and the text "1.5" all give nullopt.
std::optional<qint32> toNumber32(const QVariant& value) {
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return RoundHalfEvenToInt32(value.toDouble());
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(n);
}

// "ab\0cd" gives "ab"; text without a NUL comes back whole.
QString cutAtNul(QString text) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// ini says whether a two-item list may be the tagged number form, which only the INI store writes.
QVariant decodeValue(const QVariant& stored, bool ini) {
    switch (stored.typeId()) {
    case QMetaType::QByteArray:
        return stored;
    case QMetaType::QString:
        return cutAtNul(stored.toString());
    case QMetaType::QStringList: {
        const QStringList items = stored.toStringList();
        // In an INI store "REG_DWORD, 7" reads back as the list {"REG_DWORD", "7"} and becomes int
        // 7; a tag followed by a non-number or an out-of-range number falls through to joined
        // text.
        if (ini && items.size() == 2 && items[0] == kNumberTag) {
            if (const auto n = toNumber32(items[1]))
                return QVariant(int(*n));
        }
        // Any other list becomes one text, its items joined with ", ".
        return items.join(QStringLiteral(", "));
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // REG_DWORD is unsigned on disk; the program's numbers are signed 32-bit.
        return QVariant(int(static_cast<qint32>(stored.toLongLong())));
    default:
        // Every other type falls back to its text form, cut at the first NUL.
        return cutAtNul(stored.toString());
    }
}

} // namespace

// Takes effect on the next openHive, as every call reopens the store.
void clsRegistry::setStorageFile(const QString& iniPath) {
    storageOverride() = iniPath;
}

QString clsRegistry::storageFile() {
    if (!storageOverride().isEmpty())
        return storageOverride();
#ifdef Q_OS_WIN
    constexpr bool nativeRegistry = true;
#else
    constexpr bool nativeRegistry = false;
#endif
    return nativeRegistry ? QString() : defaultIniFile();
}

quint32 clsRegistry::hiveHandle(const QString& hiveName) {
    for (const PredefinedHive& hive : kHives) {
        // "hkey_current_user" matches too; any other name, including empty, gives 0.
        if (hiveName.compare(QLatin1String(hive.name), Qt::CaseInsensitive) == 0)
            return hive.handle;
    }
    return 0;
}

std::unique_ptr<QSettings> clsRegistry::openHive(const QString& hiveName) {
    const quint32 handle = hiveHandle(hiveName);
    if (handle == 0)
        return nullptr;
    const QString root = hiveRootName(handle);
    const QString file = storageFile();
    if (file.isEmpty()) {
        // Native registry. QSettings reaches only these four hives; the others fail quietly.
        if (handle > 0x80000003u)
            return nullptr;
        // With NativeFormat the name is a registry path, so the hive root itself is opened.
        return std::make_unique<QSettings>(root, QSettings::NativeFormat);
    }
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // All hives share the one file; entering the hive's group here makes the caller's groups nest
    // below it, as in "HKEY_CURRENT_USER/Software/…".
    settings->beginGroup(root);
    return settings;
}

bool clsRegistry::writeValue(const QString& keyPath, const QString& valueName,
                             const QVariant& value, const QString& hiveName, ValueKind kind) {
    // Checked before the store is opened, so a bad name touches nothing.
    if (!isUsableValueName(valueName))
        return false;
    const std::unique_ptr<QSettings> settings = openHive(hiveName);
    if (!settings)
        return false;

    QVariant stored;
    switch (kind) {
    case ValueKind::Text:
        stored = value.toString();
        break;
    case ValueKind::Number: {
        // 7 is stored as the list {"REG_DWORD", "7"} in an INI store and as int 7 natively; a
        // value with no 32-bit number fails before anything is written.
        const std::optional<qint32> n = toNumber32(value);
        if (!n)
            return false;
        stored = isIni(*settings) ? QVariant(QStringList{kNumberTag, QString::number(*n)})
                                  : QVariant(int(*n));
        break;
    }
    case ValueKind::Bytes:
        stored = value.toByteArray();
        break;
    }

    const QString path = settingsPath(keyPath);
    // An empty path writes the value directly under the hive root.
    if (!path.isEmpty())
        settings->beginGroup(path);
    settings->setValue(valueName, stored);
    // Flushing before reading the status lets a failed file or registry write come back as false.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool clsRegistry::CreateKey(const QString& keyPath, const QString& valueName, const QVariant& value,
                            const QString& hiveName, bool asNumber) {
    // Never uses the bytes kind.
    return writeValue(keyPath, valueName, value, hiveName,
                      asNumber ? ValueKind::Number : ValueKind::Text);
}

bool clsRegistry::DeleteKey(const QString& hiveName, const QString& keyPath) {
    const QString path = settingsPath(keyPath);
    if (path.isEmpty())
        return false; // never the whole hive
    const std::unique_ptr<QSettings> settings = openHive(hiveName);
    if (!settings)
        return false;
    // "Software/X/Old" splits into parent "Software/X" and leaf "Old"; for "Old" alone, cut is -1,
    // so parent is empty and mid(0) gives "Old".
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = cut < 0 ? QString() : path.left(cut);
    const QString leaf = path.mid(cut + 1);

    if (!parent.isEmpty())
        settings->beginGroup(parent);
    // Registry key names ignore case; use the stored spelling.
    QString existing;
    // Only the leaf is matched loosely; the parent is entered as spelled.
    for (const QString& name : settings->childGroups()) {
        if (name.compare(leaf, Qt::CaseInsensitive) == 0) {
            existing = name;
            break;
        }
    }
    // No matching subkey, for instance when a value name is given as the leaf, gives false and
    // removes nothing.
    if (existing.isEmpty())
        return false;
    settings->remove(existing); // QSettings removes the subkeys with it
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QStringList clsRegistry::EnumKey(const QString& hiveName, const QString& keyPath) {
    const std::unique_ptr<QSettings> settings = openHive(hiveName);
    if (!settings)
        return {};
    const QString path = settingsPath(keyPath);
    if (!path.isEmpty())
        settings->beginGroup(path);
    // Subkey names only; a missing key gives the same empty list as a key without subkeys.
    return settings->childGroups();
}

QStringList clsRegistry::EnumValue(const QString& hiveName, const QString& keyPath) {
    const std::unique_ptr<QSettings> settings = openHive(hiveName);
    if (!settings)
        return {};
    const QString path = settingsPath(keyPath);
    if (!path.isEmpty())
        settings->beginGroup(path);
    return settings->childKeys();
}

QVariant clsRegistry::LoadValue(const QString& keyPath, const QString& valueName,
                                const QVariant& defaultValue, const QString& hiveName) {
    if (!isUsableValueName(valueName))
        return defaultValue;
    const std::unique_ptr<QSettings> settings = openHive(hiveName);
    if (!settings)
        return defaultValue;
    const QString path = settingsPath(keyPath);
    if (!path.isEmpty())
        settings->beginGroup(path);
    const QVariant stored = settings->value(valueName);
    // An invalid variant means the value is absent.
    if (!stored.isValid())
        return defaultValue;
    return decodeValue(stored, isIni(*settings));
}

bool clsRegistry::SaveValue(const QString& keyPath, const QString& valueName, const QVariant& value,
                            const QString& hiveName, bool asNumber) {
    // A QString always goes to Text, even with asNumber set, so "5" is stored as text; other
    // values go to Number only with asNumber, else to Bytes.
    ValueKind kind = ValueKind::Bytes;
    if (value.typeId() == QMetaType::QString)
        kind = ValueKind::Text;
    else if (asNumber)
        kind = ValueKind::Number;
    return writeValue(keyPath, valueName, value, hiveName, kind);
}

} // namespace zvr
