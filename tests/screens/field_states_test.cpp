// Every entry field of every settings screen, after every way an entry can end: the field shows
// the unit's value, or the person's entry marked as not sent, and All Parameters agrees.

#include "common/rounding.h"
#include "program_fixture.h"
#include "screens/all_parameters_view.h"
#include "screens/control_gains_screen.h"
#include "screens/protection_screen.h"
#include "screens/setting_adjustments_screen.h"
#include "screens/settings_screen.h"
#include "screens/system_configuration_screen.h"
#include "settings/field_table.h"
#include "settings/input_validation.h"
#include "settings/parameter_table_model.h"
#include "settings/unit_vocabulary.h"
#include "sim/unit_options.h"
#include "test_registry.h"

#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <memory>

using namespace zvr;

namespace {

using State = SettingsScreen::FieldState;

// Garbled: the unit takes the edit, but its answer comes back spoilt.
enum class Ending { Accepted, Refused, NoAnswer, Garbled, OutOfRange, LeftWithoutEnter, Escape };

const char* endingName(Ending e) {
    switch (e) {
    case Ending::Accepted:
        return "accepted";
    case Ending::Refused:
        return "refused";
    case Ending::NoAnswer:
        return "no answer";
    case Ending::Garbled:
        return "answer garbled";
    case Ending::OutOfRange:
        return "out of range";
    case Ending::LeftWithoutEnter:
        return "left without Enter";
    case Ending::Escape:
        return "Esc";
    }
    return "";
}

SettingsScreen* makeScreen(int tag, Program& program) {
    switch (tag) {
    case 0:
        return new SystemConfigurationScreen(program);
    case 1:
        return new SettingAdjustmentsScreen(program);
    case 2:
        return new ControlGainsScreen(program);
    case 4:
        return new ProtectionScreen(program);
    default:
        return nullptr;
    }
}

} // namespace

class FieldStatesTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<SettingsScreen> screen;
    std::unique_ptr<AllParametersView> all;
    QLineEdit* elsewhere = nullptr; // a field of another window, to leave an entry for

    void beforeProgram() override {
        all.reset();
        screen.reset();
    }
    void afterProgram() override {
        host.activeTag = screenTag;
        screen.reset(makeScreen(screenTag, *program));
        screen->show();
        all = std::make_unique<AllParametersView>(*program);
        all->show();
        elsewhere = all->findChild<QLineEdit*>();
    }

    // The number a field shows, in the store's scaled integers.
    qint32 shownRaw(const FieldInfo& fi) const {
        const double typed = program->validator.toNumber(screen->txtGeneric(fi.index)->text());
        return RoundHalfEvenToInt32(typed * fi.scale).value_or(INT32_MIN);
    }
    // What All Parameters shows for the field's parameter, in scaled integers.
    qint32 listedRaw(const FieldInfo& fi) const {
        const ParameterTableModel& table = all->table();
        const std::optional<double> v = table.value(table.rowOf(fi.group, fi.param));
        return v ? RoundHalfEvenToInt32(*v).value_or(INT32_MIN) : INT32_MIN;
    }

    // A value inside the field's range and the limits the unit accepts that differs from what
    // the field shows, in display units.
    QString otherValue(const FieldInfo& fi) const {
        double lo = fi.range->min.resolve(program->store);
        double hi = fi.range->max.resolve(program->store);
        if (const ParameterInfo* p = ParameterCatalogue::find(fi.group, fi.param);
            p && p->max < 100000) {
            lo = std::max(lo, p->min / p->scale);
            hi = std::min(hi, p->max / p->scale);
        }
        const double now = double(program->store.value(fi.group, fi.param)) / fi.scale;
        double step = 1.0 / fi.scale;
        double v = std::round((lo + hi) / 2 / step) * step;
        if (std::abs(v - now) < step / 2)
            v = v + step <= hi ? v + step : v - step;
        return QString::number(v, 'f', fi.scale > 1 ? int(std::log10(fi.scale)) : 0);
    }

    void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

private slots:
    // One logged-on program serves every row of a screen while its link stays open.
    void cleanupTestCase() {
        all.reset();
        screen.reset();
        program.reset();
        port.reset();
        unit.reset();
    }

    void everyFieldAfterEveryEnding_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("fieldNumber");
        QTest::addColumn<int>("ending");
        for (const FieldInfo& fi : fieldTable()) {
            if (!fi.isOnScreen() || !fi.isStored() || !fi.range)
                continue;
            // A spoilt answer right after two silent exchanges would be the third failure in a
            // row, which ends the conversation: it comes first.
            for (Ending e : {Ending::Accepted, Ending::Garbled, Ending::Refused, Ending::NoAnswer,
                             Ending::OutOfRange, Ending::LeftWithoutEnter, Ending::Escape})
                QTest::addRow("%s: %s", qPrintable(fi.name), endingName(e))
                    << fi.screen << fi.fieldNumber << int(e);
        }
    }
    void everyFieldAfterEveryEnding() {
        QFETCH(int, tag);
        QFETCH(int, fieldNumber);
        QFETCH(int, ending);
        const FieldInfo& fi = *fieldInfo(fieldNumber);
        const auto end = Ending(ending);
        if (!program || screenTag != tag || !program->linkState.isCommOpen()) {
            screenTag = tag;
            logOn();
            program->linkState.DefaultTimeout = 150;
        }
        // The gains are the person's own only with the user's stability range.
        if (tag == 2)
            unit->setValue(GroupReg, 11, GainFields::kUserGains * fieldInfo(21)->scale);
        screen->Activate();
        QLineEdit* edit = screen->txtGeneric(fi.index);
        QVERIFY(edit);
        if (!edit->isEnabled() || edit->isReadOnly())
            QSKIP("the field takes no entry in this state");
        prompts.clear();
        unit->clearLog();
        const qint32 before = program->store.value(fi.group, fi.param);
        QCOMPARE(shownRaw(fi), before);
        QVERIFY(screen->fieldState(fi.index) != State::Entry);

        const QString typed = otherValue(fi);
        const QString editCommand =
            QStringLiteral("Edit %1 %2=").arg(groupCodes().value(fi.group)).arg(fi.param);
        sim::Faults faults;
        if (end == Ending::Refused)
            faults.reject = {editCommand};
        if (end == Ending::NoAnswer)
            faults.silent = true;
        if (end == Ending::Garbled) {
            faults.garble = {editCommand};
            faults.garbledValue = QStringLiteral("#\x7f1");
        }
        unit->setFaults(faults);

        switch (end) {
        case Ending::OutOfRange: {
            const double hi = fi.range->max.resolve(program->store);
            prompts.answers.enqueue(MsgAnswer::Ok);
            type(edit, QString::number(hi + 1000));
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        }
        case Ending::LeftWithoutEnter:
            type(edit, typed);
            elsewhere->setFocus();
            break;
        case Ending::Escape:
            type(edit, typed);
            QTest::keyClick(edit, Qt::Key_Escape);
            break;
        default:
            type(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        }
        unit->setFaults({});
        const qint32 after = program->store.value(fi.group, fi.param);
        const bool sent = !unit->commandTexts().filter(editCommand).isEmpty();
        QCOMPARE(sent, end == Ending::Accepted || end == Ending::Refused ||
                           end == Ending::NoAnswer || end == Ending::Garbled || after != before);

        switch (end) {
        case Ending::Accepted:
            QCOMPARE(after, unit->value(fi.group, fi.param));
            QCOMPARE(shownRaw(fi), after);
            QVERIFY(screen->fieldState(fi.index) == State::Unsaved ||
                    screen->fieldState(fi.index) == State::Unit);
            break;
        case Ending::Refused:
        case Ending::NoAnswer: {
            // The unit's value back in the field, and the message names the setting. Without an
            // answer the unit may have taken it: marked as not known until it is read again.
            QCOMPARE(after, before);
            QCOMPARE(shownRaw(fi), before);
            QVERIFY(screen->fieldState(fi.index) != State::Entry);
            if (end == Ending::NoAnswer)
                QCOMPARE(screen->fieldState(fi.index), State::Unknown);
            const QString text = prompts.texts().join(u'\n');
            const ParameterInfo* p = ParameterCatalogue::find(fi.group, fi.param);
            QVERIFY2(text.contains(p->name), qPrintable(text));
            break;
        }
        case Ending::Garbled: {
            // Read back: the field shows what the unit took (marked as not yet saved when it
            // changed), and the message says what the unit holds.
            QCOMPARE(after, unit->value(fi.group, fi.param));
            QCOMPARE(shownRaw(fi), after);
            if (after != before)
                QCOMPARE(screen->fieldState(fi.index), State::Unsaved);
            QVERIFY(screen->fieldState(fi.index) != State::Entry);
            const QString text = prompts.texts().join(u'\n');
            QVERIFY2(text.contains(QStringLiteral("read back, the ZVR-100 holds %1").arg(after)),
                     qPrintable(text));
            break;
        }
        case Ending::OutOfRange:
            // Refused by the check, or brought inside the range by the screen's own rule (the
            // sensing voltage snaps to the nearest it has) and sent: either way the unit's value.
            QCOMPARE(shownRaw(fi), after);
            QVERIFY(after == before || after == unit->value(fi.group, fi.param));
            QVERIFY(screen->fieldState(fi.index) != State::Entry);
            break;
        case Ending::Escape:
            QCOMPARE(after, before);
            QCOMPARE(shownRaw(fi), before);
            QVERIFY(screen->fieldState(fi.index) != State::Entry);
            break;
        case Ending::LeftWithoutEnter:
            // Kept as typed, and marked: nothing was sent.
            QCOMPARE(after, before);
            QVERIFY(shownRaw(fi) != before);
            QCOMPARE(screen->fieldState(fi.index), State::Entry);
            QCOMPARE(edit->property("valueState").toByteArray(), QByteArray("entry"));
            QVERIFY(edit->toolTip().startsWith(
                SettingsScreen::FieldStateText(SettingsScreen::FieldState::Entry)));
            QVERIFY(!unit->commandTexts().contains(editCommand + QString::number(shownRaw(fi))));
            break;
        }
        // All Parameters shows what the store holds, which is what the unit holds.
        all->table().refresh();
        QCOMPARE(listedRaw(fi), after);
        if (end != Ending::LeftWithoutEnter)
            QCOMPARE(listedRaw(fi), shownRaw(fi));
    }
};

ZVR_REGISTER_TEST(FieldStatesTest)
#include "field_states_test.moc"
