#include "screens/all_parameters_view.h"

#include "common/number_format.h"
#include "common/rounding.h"
#include "common/shell_host.h"
#include "common/user_prompts.h"
#include "program/program.h"
#include "screens/control_gains_screen.h"
#include "screens/system_configuration_screen.h"
#include "screens/value_marks.h"
#include "settings/field_table.h"
#include "settings/input_validation.h"
#include "settings/parameter_table_model.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zvr {

namespace {

const QString kUnitTitle = QStringLiteral("ZVR-100");
constexpr int kSensingVoltageField = SystemConfigurationScreen::kSensingVoltageField;

// The value being entered, as the range check sees an entry field.
class EntryField : public EditableField {
public:
    EntryField(int index, QString text) : index_(index), text_(std::move(text)) {}
    int index() const override { return index_; }
    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }
    bool isActive() const override { return true; }
    void setFocus() override {}
    void select(int, int) override {}
    void setMaxLength(int) override {}

private:
    int index_;
    QString text_;
};

// An editor opened and left without typing enters nothing. A value the unit does not hold is
// marked as the screens mark it.
class ValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        switch (Held(index.data(ParameterTableModel::HeldRole).toInt())) {
        case Held::NotInUnit:
            option->backgroundBrush = kNotSentBase;
            break;
        case Held::NotRead:
        case Held::Unknown:
            option->palette.setColor(QPalette::Text, kNotReadText);
            option->font.setItalic(true);
            break;
        case Held::Unit:
        case Held::Unsaved:
            break;
        }
    }

public:
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

AllParametersView::AllParametersView(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Window), program_(program),
      table_(std::make_unique<ParameterTableModel>(program.store)),
      rows_(std::make_unique<ParameterFilterModel>(*table_)) {
    setObjectName(QStringLiteral("AllParametersView"));
    setWindowTitle(kTitle);

    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setPlaceholderText(QStringLiteral("Name, code (prt 12) or description"));
    txtSearch_->setClearButtonEnabled(true);
    chkModifiedOnly_ = new QCheckBox(QStringLiteral("modified only"), this);
    chkModifiedOnly_->setObjectName(QStringLiteral("chkModifiedOnly"));
    btnCopyAsText_ = new QPushButton(QStringLiteral("Copy as text"), this);
    btnCopyAsText_->setObjectName(QStringLiteral("btnCopyAsText"));

    tblParameters_ = new QTableView(this);
    tblParameters_->setObjectName(QStringLiteral("tblParameters"));
    tblParameters_->setModel(rows_.get());
    tblParameters_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblParameters_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click shows the description, so it does not edit.
    tblParameters_->setEditTriggers(QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    tblParameters_->setItemDelegateForColumn(ParameterTableModel::ColValue,
                                             new ValueDelegate(tblParameters_));
    tblParameters_->verticalHeader()->hide();
    // One line of text a row: the whole catalogue is long enough as it is.
    tblParameters_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    tblParameters_->setAlternatingRowColors(true);
    tblParameters_->setWordWrap(false);
    QHeaderView* header = tblParameters_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ParameterTableModel::ColName, QHeaderView::Stretch);
    tblParameters_->installEventFilter(this);

    lblCount_ = new QLabel(this);
    lblCount_->setObjectName(QStringLiteral("lblCount"));
    auto* hint = new QLabel(
        QStringLiteral("Double-click or F1: description.  Select a value and type: enter it."),
        this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Search:"), this));
    top->addWidget(txtSearch_, 1);
    top->addWidget(chkModifiedOnly_);
    top->addWidget(btnCopyAsText_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblCount_);
    bottom->addStretch(1);
    bottom->addWidget(hint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addWidget(tblParameters_, 1);
    layout->addLayout(bottom);

    connect(txtSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
        rows_->setSearchText(text);
        showCount();
    });
    connect(chkModifiedOnly_, &QCheckBox::toggled, this, [this](bool on) {
        rows_->setModifiedOnly(on);
        showCount();
    });
    connect(btnCopyAsText_, &QPushButton::clicked, this, &AllParametersView::CopyAsText);
    connect(tblParameters_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { ShowDescription(index.row()); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows_.get(), signal, this, &AllParametersView::showCount);
    connect(rows_.get(), &QAbstractItemModel::layoutChanged, this, &AllParametersView::showCount);
    connect(rows_.get(), &QAbstractItemModel::modelReset, this, &AllParametersView::showCount);

    // An entry goes its way once the table's editor has closed, never from inside it: the
    // check may show a message box, and the send waits for the line.
    table_->setEditHandler([this](const ParameterInfo& p, const QString& text) {
        QTimer::singleShot(0, this, [this, group = p.group, param = p.param, text] {
            EnterValue(group, param, text);
        });
    });
    // Whatever changed the store (a read, a file, a screen's entry) held the line to do it.
    connect(&program_.link, &CommandLink::lineReleased, table_.get(),
            &ParameterTableModel::refresh);
    connect(&program_.controls, &ShellControls::changed, this,
            &AllParametersView::followFactoryMode);
    followFactoryMode();
    showCount();
}

AllParametersView::~AllParametersView() = default;

void AllParametersView::fitToScreen() {
    // As wide as the columns' contents, and never wider or taller than the screen the main
    // window is on: the search, Copy as text and the Modified column stay in view (the rows
    // scroll).
    const QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
    if (!on)
        return;
    const QRect room = on->availableGeometry();
    const QHeaderView* header = tblParameters_->horizontalHeader();
    const QFontMetrics fm = tblParameters_->fontMetrics();
    // For the rounding of a text's width at a fractional scale.
    constexpr int kSlack = 2;
    // A cell's text and the margins the view keeps each side of it.
    const int cellMargin =
        2 * (tblParameters_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    int columns = 0;
    for (int c = 0; c < header->count(); ++c) {
        int widest = header->sectionSizeHint(c);
        for (int r = 0; r < table_->rowCount(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(table_->index(r, c).data().toString()) +
                                          cellMargin + kSlack);
        columns += widest;
    }
    const QMargins margins = layout()->contentsMargins();
    const int width = columns + tblParameters_->verticalScrollBar()->sizeHint().width() +
                      2 * tblParameters_->frameWidth() + margins.left() + margins.right();
    // The window system's frame comes on top; a title bar and a border are allowed for.
    constexpr int kFrameWidth = 16;
    constexpr int kFrameHeight = 40;
    const QSize size(std::min(width, room.width() - kFrameWidth),
                     std::min(600, room.height() - kFrameHeight));
    resize(size);
    QPoint at = parentWidget() ? parentWidget()->frameGeometry().center() -
                                     QPoint(size.width() / 2, size.height() / 2)
                               : room.topLeft();
    at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - size.width() - kFrameWidth));
    at.setY(std::clamp(at.y(), room.top(), room.bottom() + 1 - size.height() - kFrameHeight));
    move(at);
}

void AllParametersView::showEvent(QShowEvent* event) {
    if (!fitted_) {
        fitted_ = true;
        fitToScreen();
    }
    QWidget::showEvent(event);
    table_->setDecimalSeparator(program_.state.DecimalSeparator);
    table_->refresh();
    followFactoryMode();
    if (program_.state.FactoryMode)
        readCalibration();
}

void AllParametersView::followFactoryMode() {
    const bool factory = program_.state.FactoryMode;
    if (factory == rows_->showCalibration())
        return;
    rows_->setShowCalibration(factory);
    showCount();
    if (factory && isVisible())
        readCalibration();
}

void AllParametersView::readCalibration() {
    if (calibrationWaiting_ || !program_.linkState.isCommOpen())
        return;
    calibrationWaiting_ = true;
    // From the event loop once the window is up, not from inside its showing; then a whole
    // sequence of reads, which waits for what holds the line and holds it to the end.
    QTimer::singleShot(0, this, [this] {
        QPointer<AllParametersView> self(this);
        program_.link.PersonAction(CommandLink::WhenBusy::WaitTurn, CommandLink::LineUse::Sequence,
                                   [self] {
                                       if (self)
                                           self->readCalibrationNow();
                                   });
    });
}

void AllParametersView::readCalibrationNow() {
    calibrationWaiting_ = false;
    if (!program_.state.FactoryMode || !program_.linkState.isCommOpen())
        return;
    UserPrompts& prompts = program_.prompts;
    prompts.setBusyPointer(true);
    prompts.waitBox().show();
    table_->ReadCalibration(program_.link);
    prompts.waitBox().hide();
    prompts.setBusyPointer(false);
}

void AllParametersView::showCount() {
    const int calibrationRows =
        ParameterCatalogue::group(ParameterCatalogue::kGroupCount)->unitSize;
    lblCount_->setText(QStringLiteral("%1 of %2 parameters")
                           .arg(rows_->rowCount())
                           .arg(rows_->showCalibration() ? table_->rowCount()
                                                         : table_->rowCount() - calibrationRows));
}

void AllParametersView::ShowDescription(int row) {
    if (row < 0 || row >= rows_->rowCount())
        return;
    const ParameterInfo& p = rows_->parameter(row);
    program_.prompts.messageBox(
        QStringLiteral("%1  %2\r\n\r\n%3").arg(p.code(), p.name, p.description), kUnitTitle,
        MsgIcon::Information);
}

void AllParametersView::CopyAsText() {
    QGuiApplication::clipboard()->setText(rows_->asText());
}

bool AllParametersView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tblParameters_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ShowDescription(tblParameters_->currentIndex().row());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Entering a value

void AllParametersView::EnterValue(int group, int param, const QString& text) {
    QPointer<AllParametersView> self(this);
    program_.link.RunOperation([self, group, param, text] {
        if (self)
            self->apply(group, param, text);
    });
}

QString AllParametersView::optionNumber(const ParameterInfo& p, const QString& text) {
    for (const OptionLabel& o : p.options)
        if (o.text.compare(text, Qt::CaseInsensitive) == 0)
            return QString::number(o.value);
    return text;
}

void AllParametersView::apply(int group, int param, const QString& typed) {
    const ParameterInfo* p = ParameterCatalogue::find(group, param);
    // A check already running (its message box is up) would take this one for itself.
    if (!p || !ParameterTableModel::isEditable(*p) || program_.validator.checkPending())
        return;
    // Whether it goes through a screen's field or straight to the unit, it is this view's entry.
    const JournalSource source(&program_.journal, JournalSource::kAllParameters);
    const QString text = p->isOption() ? optionNumber(*p, typed.trimmed()) : typed;
    // An option takes one of its choices, by number or by text, and nothing else.
    const auto isChoice = [&] {
        if (!program_.validator.isNumeric(text))
            return false;
        const double n = program_.validator.toNumber(text);
        return std::any_of(p->options.cbegin(), p->options.cend(),
                           [n](const OptionLabel& o) { return double(o.value) == n; });
    };
    if (p->isOption() && !isChoice()) {
        QStringList choices;
        for (const OptionLabel& o : p->options)
            choices << QStringLiteral("%1 = %2").arg(o.value).arg(o.text);
        program_.prompts.beep();
        program_.prompts.messageBox(
            QStringLiteral("The input value is not one of the choices:\r\n") +
                choices.join(QStringLiteral("\r\n")),
            InputValidator::kInputErrorTitle, MsgIcon::Exclamation);
        table_->refresh();
        return;
    }

    const FieldInfo* field = fieldInfo(p->fieldNumber);
    const bool done = field && field->isStored() ? enterField(*field, text) : enterRaw(*p, text);
    table_->refresh();
    if (done)
        program_.host.ShowStoreValues(program_.host.ActiveScreenTag());
}

bool AllParametersView::enterField(const FieldInfo& field, QString text) {
    InputValidator& validator = program_.validator;
    const ParameterTableModel::Limits l =
        table_->limits(*ParameterCatalogue::ofField(field.fieldNumber));
    // What the field would show now is the value a refused entry puts back.
    EntryField entry(
        field.index,
        FormatGeneral(double(program_.store.value(field.group, field.param)) / field.scale,
                      program_.state.DecimalSeparator));
    validator.BeginFieldEdit(entry, l.min, l.max, field.maxLength);
    // The sensing voltage moves onto the voltages the unit takes before it is checked.
    if (field.screen == SystemConfigurationScreen::kTag && field.index == kSensingVoltageField &&
        validator.isNumeric(text)) {
        const double entered = validator.toNumber(text);
        const double snapped = SystemConfigurationScreen::SnapSensingVoltage(entered);
        if (snapped != entered)
            text = QString::number(qRound(snapped));
    }
    entry.setText(text);
    const bool accepted = l.second ? validator.RangeCheck(entry, l.min, l.max, field.format,
                                                          l.second->first, l.second->second)
                                   : validator.RangeCheck(entry, l.min, l.max, field.format);
    if (!accepted)
        return false;

    if (program_.linkState.isCommOpen()) {
        program_.prompts.setBusyPointer(true);
        program_.controls.change([](ShellControls::State& s) { s.btnEepromEnabled = true; });
        program_.transfer.SendField(field.fieldNumber, entry.text());
        // What the screens' senders derive from the two values the others follow.
        if (field.group == GroupCnf && field.param == 11)
            program_.store.RecomputeAvrSetpointLimits();
        else if (field.group == GroupSet && field.param == 2)
            program_.store.RecomputeSetpointBand();
        // A built-in stability range makes the unit load its gain set: the store takes it.
        else if (field.group == GroupReg && field.param == 11)
            for (const auto& [group, param] : ControlGainsScreen::StabilityRangeReadBack())
                program_.transfer.ReadSetting(group, param);
        program_.prompts.setBusyPointer(false);
    } else {
        program_.transfer.StoreFieldOffline(field.fieldNumber, entry.text());
    }
    validator.AcceptFieldEdit(entry);
    return true;
}

bool AllParametersView::enterRaw(const ParameterInfo& p, const QString& text) {
    InputValidator& validator = program_.validator;
    // Not a number: the old value stays, after a beep, as in a screen field.
    if (!validator.isNumeric(text)) {
        program_.prompts.beep();
        return false;
    }
    const std::optional<qint32> raw = RoundHalfEvenToInt32(validator.toNumber(text) * p.scale);
    if (!raw || *raw < p.min || *raw > p.max) {
        const ParameterTableModel::Limits l = table_->limits(p);
        validator.RefuseOutOfRange(l.min, l.max);
        return false;
    }
    if (program_.linkState.isCommOpen()) {
        program_.prompts.setBusyPointer(true);
        program_.controls.change([](ShellControls::State& s) { s.btnEepromEnabled = true; });
        // A failure was told; the row goes on showing what the unit holds.
        const bool taken = program_.transfer.Edit(p.group, p.param, *raw, EditKind::Entry).done();
        program_.prompts.setBusyPointer(false);
        return taken;
    }
    program_.store.setEntry(p.group, p.param, *raw);
    return true;
}

} // namespace zvr
