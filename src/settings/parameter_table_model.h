#pragma once

#include "settings/parameter_catalogue.h"
#include "settings/settings_store.h"

#include <QAbstractTableModel>
#include <QChar>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace zvr {

class CommandLink;
class SettingsStore;

// Every parameter of the catalogue as one table row: its code, name, value in display units,
// unit, the range an entry is checked against, the factory value and a "modified" mark. Values
// come from the settings store; the calibration group, which the store never holds, from the
// last ReadCalibration. The model only shows: an edit is handed to the edit handler, which goes
// the screens' way (check, then send or store) and refreshes the model.
class ParameterTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColCode,
        ColName,
        ColValue,
        ColUnit,
        ColRange,
        ColFactory,
        ColModified,
        ColCount
    };
    enum Role {
        // The text an entry starts with: the value in general number format, or an option's text.
        EditTextRole = Qt::UserRole + 1,
        ModifiedRole, // bool
        HeldRole,     // int(Held): how the value stands against the unit (Unit if not stored)
    };
    static inline const QString kModifiedMark = QStringLiteral("modified");

    explicit ParameterTableModel(const SettingsStore& store, QObject* parent = nullptr);

    void setDecimalSeparator(QChar separator);

    const ParameterInfo& parameter(int row) const { return *rows_[row]; }
    // -1 when the catalogue has no such parameter.
    int rowOf(int group, int param) const;
    // The value the program knows: the store's, or the calibration value last read; nothing for
    // a calibration value not read and a parameter only the unit holds.
    std::optional<double> value(int row) const;
    bool isModified(int row) const;
    // How the row's value stands against the unit: the store's mark; Unit for the values the
    // store does not hold (calibration values are shown only as the unit reported them).
    Held held(int row) const;
    // Whether the person may enter a value: stored, neither fixed by the hardware nor computed.
    static bool isEditable(const ParameterInfo& p);

    // The limits an entry is checked against, in display units: the screen field's (which may
    // follow the store, and may allow a second range) or else the catalogue's raw limits / scale.
    struct Limits {
        double min = 0;
        double max = 0;
        std::optional<std::pair<double, double>> second;
    };
    Limits limits(const ParameterInfo& p) const;

    // Calibration values (group 9) as the unit reported them; nothing: not read.
    void setCalibrationValue(int param, std::optional<double> value);
    // Reads every calibration value from the unit, one "READ CAL n=" each; the caller holds the
    // line. Stops at the first read the unit leaves unanswered (a silent unit would otherwise cost
    // a time-out per value). True when every value came.
    bool ReadCalibration(CommandLink& link);
    static QString CalibrationReadCommand(int param);

    // Compares with what the rows show and tells the views about the rows that changed.
    void refresh();

    // Called by setData with the parameter and the text typed for it.
    using EditHandler = std::function<void(const ParameterInfo&, const QString&)>;
    void setEditHandler(EditHandler handler) { editHandler_ = std::move(handler); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    static int decimals(const ParameterInfo& p);
    static QList<OptionLabel> sortedOptions(const ParameterInfo& p);
    // "0 = Exciter field" and so on, a line each.
    static QString choicesText(const ParameterInfo& p);
    QString rawText(const ParameterInfo& p, qint32 raw) const;
    QString valueText(int row) const;
    QString rangeText(const ParameterInfo& p) const;
    QString editText(int row) const;
    // What a row shows that the store can change (the mark follows the value).
    QString signature(int row) const;

    const SettingsStore& store_;
    QChar separator_ = QLatin1Char('.');
    QList<const ParameterInfo*> rows_;
    // Each row's signature at the last refresh.
    QList<QString> shown_;
    std::array<std::optional<double>, 21> calibration_{}; // parameters 1..20
    EditHandler editHandler_;
};

// The rows the person asked for: a search in name, short label, code ("prt 12", "PRT12") and
// description; the "modified only" toggle; the calibration group only in factory mode.
class ParameterFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ParameterFilterModel(ParameterTableModel& source, QObject* parent = nullptr);

    ParameterTableModel& table() const { return source_; }

    void setSearchText(const QString& text);
    QString searchText() const { return search_; }
    void setModifiedOnly(bool on);
    bool modifiedOnly() const { return modifiedOnly_; }
    void setShowCalibration(bool on);
    bool showCalibration() const { return showCalibration_; }

    // The parameter of a row shown here.
    const ParameterInfo& parameter(int row) const;

    // The rows shown, tab-separated under a header line, one line each.
    QString asText() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ParameterTableModel& source_;
    QString search_;
    // The one parameter the search names by its code, if it does.
    const ParameterInfo* searchCode_ = nullptr;
    bool modifiedOnly_ = false;
    bool showCalibration_ = false;
};

} // namespace zvr
