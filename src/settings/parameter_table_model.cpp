/*
 * Presents every catalogue parameter as a table row for Qt views, and filters those rows for
 * display. ParameterTableModel reads values from a SettingsStore it does not own, and keeps
 * calibration values separately as ReadCalibration or setCalibrationValue last set them. Edits are
 * not applied here: setData passes the typed text to an edit handler. After the store changes,
 * refresh() finds the rows whose shown text differs and signals only those. ParameterFilterModel
 * sits on top and asks the table for each source row's modified state. It then matches the row
 * against the search text.
 */
#include "settings/parameter_table_model.h"

#include "common/number_format.h"
#include "common/numeric_picture.h"
#include "link/command_link.h"
#include "settings/field_table.h"
#include "settings/input_validation.h"
#include "settings/setting_groups.h"
#include "settings/settings_store.h"
#include "settings/unit_vocabulary.h"

#include <QStringList>

#include <algorithm>

namespace zvr {

namespace {

// Header texts indexed by Column, so their order must follow the enum from ColCode to ColModified.
const char* const kHeaders[ParameterTableModel::ColCount] = {
    "Parameter", "Name", "Value", "Unit", "Range", "Factory", "Modified",
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The table

ParameterTableModel::ParameterTableModel(const SettingsStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {
    // Row order is catalogue order. rows_ holds pointers into the catalogue, so rowOf can find a
    // row by pointer identity.
    for (const ParameterInfo& p : ParameterCatalogue::all())
        rows_.append(&p);
    // Every row starts with its current signature, so the first refresh() only signals rows that
    // changed after construction.
    for (int row = 0; row < rows_.size(); ++row)
        shown_.append(signature(row));
}

void ParameterTableModel::setDecimalSeparator(QChar separator) {
    // An unchanged separator changes no text, so no rows need signalling.
    if (separator == separator_)
        return;
    separator_ = separator;
    // Values and ranges are formatted with the separator, so each row's signature changes, and
    // refresh() signals every visible row.
    refresh();
}

int ParameterTableModel::rowOf(int group, int param) const {
    const ParameterInfo* p = ParameterCatalogue::find(group, param);
    // Catalogue pointers are compared, so a parameter the catalogue knows but rows_ lacks also
    // gives -1.
    return p ? int(rows_.indexOf(p)) : -1;
}

// Calibration values come from calibration_, indexed directly by parameter number. Other groups
// come from the store, and only when the store holds that group and parameter.
std::optional<double> ParameterTableModel::value(int row) const {
    const ParameterInfo& p = parameter(row);
    if (p.group == kCalibrationGroup)
        return p.param < int(calibration_.size()) ? calibration_[size_t(p.param)] : std::nullopt;
    // A group the store does not hold gives no value, so such a row shows blank.
    if (!SettingsStore::contains(p.group, p.param))
        return std::nullopt;
    return double(store_.value(p.group, p.param));
}

// The store answers Held::Unit for anything it does not contain, calibration rows included.
Held ParameterTableModel::held(int row) const {
    const ParameterInfo& p = parameter(row);
    return store_.held(p.group, p.param);
}

bool ParameterTableModel::isModified(int row) const {
    const ParameterInfo& p = parameter(row);
    const std::optional<double> v = value(row);
    // A row with no factory value, or no known value, is never marked modified. The raw stored
    // value is compared with the raw factory value, before any scaling.
    return p.factory && v && *v != double(*p.factory);
}

bool ParameterTableModel::isEditable(const ParameterInfo& p) {
    // Calibration rows fail the store check, so they are never editable from the table.
    return !p.readOnly && !p.computed && !p.command && SettingsStore::contains(p.group, p.param);
}

ParameterTableModel::Limits ParameterTableModel::limits(const ParameterInfo& p) const {
    Limits l;
    const FieldInfo* field = fieldInfo(p.fieldNumber);
    if (field && field->isStored() && field->range) {
        l.min = field->range->min.resolve(store_);
        l.max = field->range->max.resolve(store_);
        if (field->secondRange)
            l.second = std::pair(field->secondRange->min.resolve(store_),
                                 field->secondRange->max.resolve(store_));
        return l;
    }
    l.min = p.min / p.scale;
    l.max = p.max / p.scale;
    return l;
}

void ParameterTableModel::setCalibrationValue(int param, std::optional<double> value) {
    // Slot 0 is unused, so parameter numbers run from 1 to 20. Anything else is ignored without a
    // signal.
    if (param < 1 || param >= int(calibration_.size()))
        return;
    calibration_[size_t(param)] = value;
    const int row = rowOf(kCalibrationGroup, param);
    if (row >= 0) {
        // The signature is updated here as well, so a later refresh() does not signal this row a
        // second time.
        shown_[row] = signature(row);
        emit dataChanged(index(row, 0), index(row, ColCount - 1));
    }
}

// Gives the same text the Upload wording produces for one read, presumably for showing or logging
// the command.
QString ParameterTableModel::CalibrationReadCommand(int param) {
    return UnitVocabulary::ReadCommand(kCalibrationGroup, param, Wording::Upload);
}

// Each parameter from 1 to the group's unitSize is read in turn, and each result is stored at
// once. A value that did not come is blanked, never left as the old reading.
bool ParameterTableModel::ReadCalibration(CommandLink& link) {
    const int count = ParameterCatalogue::group(kCalibrationGroup)->unitSize;
    bool all = true;
    for (int param = 1; param <= count; ++param) {
        // "READ CAL 1=": the unit writes its numbers with ".", whatever the person's separator.
        const UnitReply reply =
            UnitVocabulary(link).read(kCalibrationGroup, param, Wording::Upload);
        if (reply.done()) {
            setCalibrationValue(param, *reply.value);
            continue;
        }
        all = false;
        setCalibrationValue(param, std::nullopt);
        if (reply.linkFailed()) {
            // Silence: what is left stays blank rather than costing a time-out each.
            for (int rest = param + 1; rest <= count; ++rest)
                setCalibrationValue(rest, std::nullopt);
            break;
        }
    }
    return all;
}

// Changed rows are gathered into runs of adjacent rows, one dataChanged per run. If rows 2 and 3
// changed and row 4 did not, reaching row 4 emits rows 2 to 3 in one signal.
void ParameterTableModel::refresh() {
    int first = -1;
    // `end` is exclusive: the run stops at the row before it. `first` is reset so the next changed
    // row starts a new run.
    const auto flush = [&](int end) {
        if (first >= 0)
            emit dataChanged(index(first, 0), index(end - 1, ColCount - 1));
        first = -1;
    };
    for (int row = 0; row < rows_.size(); ++row) {
        const QString now = signature(row);
        if (now == shown_[row]) {
            flush(row);
            continue;
        }
        shown_[row] = now;
        if (first < 0)
            first = row;
    }
    // A run that reaches the last row is only closed here.
    flush(int(rows_.size()));
}

// Joins the value text, range text and held state, which are what the store can change. The
// Modified column follows the value, so it needs no part of its own.
QString ParameterTableModel::signature(int row) const {
    return valueText(row) + QLatin1Char('\t') + rangeText(parameter(row)) + QLatin1Char('\t') +
           QString::number(int(held(row)));
}

// For example, catalogue decimals 2 with a field picture of one decimal give 1.
int ParameterTableModel::decimals(const ParameterInfo& p) {
    // As its screen field shows it (the manual set-point in tenths, the soft start time whole),
    // never finer than the unit's own integer.
    const FieldInfo* field = fieldInfo(p.fieldNumber);
    // With no screen field or an empty picture, the catalogue's decimals stand.
    if (field && !field->format.isEmpty())
        return std::min(p.decimals, PictureDecimals(field->format));
    return p.decimals;
}

// A plain integer is printed only when there are no decimals and no scaling. Otherwise the value
// is divided by scale and formatted with a picture of the right number of zeros: raw 1234, scale
// 100 and 2 places use "0.00" and give "12.34" with the current separator.
QString ParameterTableModel::rawText(const ParameterInfo& p, qint32 raw) const {
    const int places = decimals(p);
    const QString n = places == 0 && p.scale == 1
                          ? QString::number(raw)
                          : FormatPicture(double(raw) / p.scale,
                                          QStringLiteral("0") +
                                              (places > 0 ? QStringLiteral(".") +
                                                                QString(places, QLatin1Char('0'))
                                                          : QString()),
                                          separator_);
    const QString option = p.optionText(raw);
    // An option value shows its number followed by its text in brackets.
    return option.isEmpty() ? n : QStringLiteral("%1 (%2)").arg(n, option);
}

// Calibration values are already in display units, so they skip scaling and option text and use
// general format.
QString ParameterTableModel::valueText(int row) const {
    const ParameterInfo& p = parameter(row);
    const std::optional<double> v = value(row);
    if (!v)
        return {};
    if (p.group == kCalibrationGroup)
        return FormatGeneral(*v, separator_);
    // Store values are whole numbers in raw units, so truncating to qint32 loses nothing.
    return rawText(p, qint32(*v));
}

QString ParameterTableModel::rangeText(const ParameterInfo& p) const {
    // An option takes its choices, whatever wider numbers the unit would store: their numbers
    // here ("0 or 1"), their texts in the value and in the cell's tip.
    if (p.isOption()) {
        // Options are sorted by value, so three options 0, 1 and 2 read "0, 1 or 2", and a single
        // option reads just its number.
        QStringList numbers;
        for (const OptionLabel& o : sortedOptions(p))
            numbers << QString::number(o.value);
        const QString last = numbers.takeLast();
        return numbers.isEmpty()
                   ? last
                   : numbers.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
    }
    const Limits l = limits(p);
    // The unit's general limits, one number either side of zero: "±100000".
    if (!l.second && !p.endsOnly && l.min < 0 && l.min == -l.max)
        return QChar(0x00B1) + FormatGeneral(l.max, separator_);
    const auto span = [this](double min, double max) {
        return QStringLiteral("%1 to %2")
            .arg(FormatGeneral(min, separator_), FormatGeneral(max, separator_));
    };
    // Only the two ends are allowed, so they are joined with "or" rather than "to".
    if (p.endsOnly)
        return QStringLiteral("%1 or %2")
            .arg(FormatGeneral(l.min, separator_), FormatGeneral(l.max, separator_));
    // A second range is appended as "a to b or c to d".
    QString text = span(l.min, l.max);
    if (l.second)
        text += QStringLiteral(" or ") + span(l.second->first, l.second->second);
    return text;
}

// Sorts a copy, so the catalogue's own order is left alone.
QList<OptionLabel> ParameterTableModel::sortedOptions(const ParameterInfo& p) {
    QList<OptionLabel> options = p.options;
    std::sort(options.begin(), options.end(),
              [](const OptionLabel& a, const OptionLabel& b) { return a.value < b.value; });
    return options;
}

QString ParameterTableModel::choicesText(const ParameterInfo& p) {
    QStringList lines;
    for (const OptionLabel& o : sortedOptions(p))
        lines << QStringLiteral("%1 = %2").arg(o.value).arg(o.text);
    return lines.join(QLatin1Char('\n'));
}

// This is the text an edit starts from. It is the value divided by scale in general format, or the
// option text when the value names an option.
QString ParameterTableModel::editText(int row) const {
    const ParameterInfo& p = parameter(row);
    const std::optional<double> v = value(row);
    if (!v)
        return {};
    const QString option = p.optionText(qint32(*v));
    return option.isEmpty() ? FormatGeneral(*v / p.scale, separator_) : option;
}

int ParameterTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ParameterTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColCount;
}

QVariant ParameterTableModel::data(const QModelIndex& index, int role) const {
    // An index past the rows gives an empty variant rather than reaching into rows_.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const int row = index.row();
    const ParameterInfo& p = parameter(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColCode:
            return p.code();
        case ColName:
            return p.name;
        case ColValue:
            return valueText(row);
        case ColUnit:
            return p.unit;
        case ColRange:
            return rangeText(p);
        case ColFactory:
            return p.factory ? rawText(p, *p.factory) : QString();
        case ColModified:
            return isModified(row) ? kModifiedMark : QString();
        default:
            return {};
        }
    case Qt::EditRole:
    case EditTextRole:
        return editText(row);
    // The Range column of an option row shows the list of choices. The Value column puts the held
    // state before the description, separated by a blank line, and either part may be empty.
    case Qt::ToolTipRole: {
        if (index.column() == ColRange && p.isOption())
            return choicesText(p);
        const QString state = index.column() == ColValue ? HeldText(held(row)) : QString();
        if (state.isEmpty())
            return p.description;
        return p.description.isEmpty() ? state : state + QStringLiteral("\n\n") + p.description;
    }
    case ModifiedRole:
        return isModified(row);
    case HeldRole:
        return int(held(row));
    default:
        return {};
    }
}

// Only horizontal display headers come from kHeaders. Any other request goes to the base class.
QVariant ParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= ColCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kHeaders[section]);
}

Qt::ItemFlags ParameterTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the Value column can be edited, and only for parameters that isEditable accepts.
    if (index.column() == ColValue && isEditable(parameter(index.row())))
        f |= Qt::ItemIsEditable;
    return f;
}

// Returns true as soon as the handler has the text, because the model itself changes nothing here.
// The row shows the new value only after the store changes and refresh() runs. An edit with no
// handler, or on a cell that is not editable, is refused.
bool ParameterTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !editHandler_)
        return false;
    editHandler_(parameter(index.row()), value.toString());
    return true;
}

// ---------------------------------------------------------------------------------------------
// The filter

ParameterFilterModel::ParameterFilterModel(ParameterTableModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
    // The proxy reads the table through source_ as well as through the Qt source model, so both
    // must be the same object.
    setSourceModel(&source);
    // A row whose value changes is filtered again ("modified only").
    setDynamicSortFilter(true);
}

void ParameterFilterModel::setSearchText(const QString& text) {
    // The search text is matched as a code once here, rather than once per row in
    // filterAcceptsRow.
    search_ = text.trimmed();
    searchCode_ = ParameterCatalogue::fromCode(search_);
    invalidateFilter();
}

void ParameterFilterModel::setModifiedOnly(bool on) {
    modifiedOnly_ = on;
    invalidateFilter();
}

void ParameterFilterModel::setShowCalibration(bool on) {
    showCalibration_ = on;
    invalidateFilter();
}

// The proxy row is mapped back to the source row before the catalogue entry is looked up.
const ParameterInfo& ParameterFilterModel::parameter(int row) const {
    return source_.parameter(mapToSource(index(row, 0)).row());
}

// Checks run in order: calibration hidden, then modified only, then the search. An empty search
// accepts every row that got past the first two checks.
bool ParameterFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const ParameterInfo& p = source_.parameter(sourceRow);
    if (p.group == kCalibrationGroup && !showCalibration_)
        return false;
    if (modifiedOnly_ && !source_.isModified(sourceRow))
        return false;
    if (search_.isEmpty())
        return true;
    // "prt 1" names one parameter, not every code that starts with it.
    if (searchCode_)
        return searchCode_ == &p;
    // Any match in name, label, code or description accepts the row, ignoring case.
    for (const QString& text : {p.name, p.label, p.code(), p.description})
        if (text.contains(search_, Qt::CaseInsensitive))
            return true;
    return false;
}

// Takes the proxy's own rows and display texts, so the result is what the person currently sees,
// in view order.
QString ParameterFilterModel::asText() const {
    QStringList lines;
    QStringList cells;
    for (int c = 0; c < columnCount(); ++c)
        cells << headerData(c, Qt::Horizontal).toString();
    lines << cells.join(QLatin1Char('\t'));
    for (int r = 0; r < rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < columnCount(); ++c)
            cells << index(r, c).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace zvr
