// The step-response acquisition: the display rules of the five fields, and the loop against the
// simulated unit (values, spike filter, alarm lamps, failure count, exclusion with metering).

#include "program_fixture.h"
#include "screens/step_response_format.h"
#include "screens/step_response_poll.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

using namespace zvr;

class StepResponsePollTest : public QObject, public test::ProgramFixture {
    Q_OBJECT

    std::unique_ptr<StepResponsePoll> poll;

    void beforeProgram() override { poll.reset(); }
    void afterProgram() override { poll = std::make_unique<StepResponsePoll>(*program); }

    // Logged on, the Analysis screen shown and selected, the acquisition wanted, fast pace.
    void online(const QStringList& record) {
        screenTag = StepResponsePoll::kAnalysisScreen;
        logOn([record](sim::SimulatedUnit& u) { u.setStepRecord(record); });
        host.activeTag = StepResponsePoll::kAnalysisScreen;
        program->state.ScreenNumber = StepResponsePoll::kAnalysisScreen;
        program->state.AnalysisMeteringActive = true;
        poll->setPeriodMs(20);
    }

    int pcetCount() const { return int(unit->commandTexts().count(QStringLiteral("PCET"))); }

private slots:
    void formatting_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("raw");
        QTest::addColumn<int>("sensingCurrent");
        QTest::addColumn<QString>("expected"); // "keep": the previous text stays

        // Field current: raw / 1000.
        QTest::newRow("Ifd negative") << int(FieldCurrent) << -5.0 << 5 << "0.0";
        QTest::newRow("Ifd 1.5 A") << int(FieldCurrent) << 1500.0 << 5 << "1.500";
        QTest::newRow("Ifd 12.345 A") << int(FieldCurrent) << 12345.0 << 5 << "12.35";
        QTest::newRow("Ifd 150 A") << int(FieldCurrent) << 150000.0 << 5 << "150.0";
        QTest::newRow("Ifd 1500 A") << int(FieldCurrent) << 1500000.0 << 5 << "1.500k";
        QTest::newRow("Ifd 2e6 A") << int(FieldCurrent) << 2e9 << 5 << "2000k";
        // Generator voltage: raw / 10 x cnf14 / 100 (ratio 2.00 here); below 10 V negative too.
        QTest::newRow("Vrms 240 V") << int(GeneratorVoltage) << 1200.0 << 5 << "240.0";
        QTest::newRow("Vrms small") << int(GeneratorVoltage) << 20.0 << 5 << "4.000";
        QTest::newRow("Vrms negative") << int(GeneratorVoltage) << -20.0 << 5 << "-4.000";
        QTest::newRow("Vrms 13.8 kV") << int(GeneratorVoltage) << 69000.0 << 5 << "13.80k";
        // Reactive power: raw x 0.01 x (2.00 x 10) = raw / 5, divided by 5 again with 1 A CTs.
        QTest::newRow("VAR zero") << int(ReactivePower) << 0.0 << 5 << "0.000";
        QTest::newRow("VAR 150") << int(ReactivePower) << 750.0 << 5 << "150.0k";
        QTest::newRow("VAR -12") << int(ReactivePower) << -60.0 << 5 << "-12.00k";
        QTest::newRow("VAR 1 A CT") << int(ReactivePower) << 750.0 << 1 << "30.00k";
        QTest::newRow("VAR 1500") << int(ReactivePower) << 7500.0 << 5 << "1.500M";
        QTest::newRow("VAR 200000") << int(ReactivePower) << 1e6 << 5 << "keep";
        QTest::newRow("PF lagging") << int(PowerFactor) << 800.0 << 5 << "0.800";
        QTest::newRow("PF leading unity") << int(PowerFactor) << -1000.0 << 5 << "-1.000";
        QTest::newRow("alarm word magnitude") << int(AlarmWord) << -64.0 << 5 << "64";
    }
    void formatting() {
        QFETCH(int, field);
        QFETCH(double, raw);
        QFETCH(int, sensingCurrent);
        QFETCH(QString, expected);
        const SensingScale scale{double(sensingCurrent), 200, 10};
        const std::optional<QString> text = FormatAnalysisField(field, raw, scale);
        if (expected == QLatin1String("keep"))
            QVERIFY(!text.has_value());
        else
            QCOMPARE(text.value_or(QStringLiteral("<kept>")), expected);
    }

    // The first record after start is held back by the spike filter (its history is 0); the
    // alarm word is not filtered, so a new alarm shows on the very poll that reports it.
    void showsFilteredValuesAndUnfilteredAlarms() {
        online({"1500", "1200", "624", "800", "64"});
        poll->setTab(0);
        QSignalSpy shown(poll.get(), &StepResponsePoll::responseShown);
        QSignalSpy samples(poll.get(), &StepResponsePoll::sampleTaken);
        QStringList firstVrms;
        bool alarmOnFirst = false;
        connect(poll.get(), &StepResponsePoll::responseShown, this,
                [&](int, const QString& vrms) { firstVrms << vrms; });
        connect(poll.get(), &StepResponsePoll::alarmLampsChanged, this, [&](int tab) {
            if (firstVrms.size() == 1)
                alarmOnFirst = poll->lamps(tab).lamp[0] == AnalysisLamps::kRed;
            if (firstVrms.size() == 2)
                program->state.AnalysisMeteringActive = false;
        });
        poll->PollStepResponse();

        QCOMPARE(firstVrms, (QStringList{"0.000", "120.0"}));
        QVERIFY(alarmOnFirst);
        const QList<QVariant> last = shown.last();
        QCOMPARE(last.at(2).toString(), QStringLiteral("1.500"));  // Ifd
        QCOMPARE(last.at(3).toString(), QStringLiteral("62.40k")); // VAR
        QCOMPARE(last.at(4).toString(), QStringLiteral("0.800"));  // PF
        QCOMPARE(program->state.MeterText[19], QStringLiteral("64"));
        QCOMPARE(poll->lamps(0).alarmSignal, AnalysisLamps::kRed);
        QCOMPARE(samples.size(), 1); // the first record, held back by the filter, is not plotted
        QCOMPARE(samples.last().at(0).value<StepSample>().vrms, 120.0);
        // Each record is followed by the status query; the loop has ended cleanly.
        QCOMPARE(unit->commandTexts(), (QStringList{"PCET", "STATUS", "PCET", "STATUS"}));
        QCOMPARE(poll->LoopIndex(), -1);
        QVERIFY(!program->state.AnalysisMeteringActive);
    }

    // A value the response status rejects (VAR beyond its display) or a spike the filter held
    // back is shown as before but never plotted: the record carries no number for it.
    void rejectedAndFilteredValuesAreNotPlotted() {
        // 1,500,000 counts of VAR are 150,000 k: steady, so the filter passes it, but past what
        // the response status shows.
        online({"1500", "1200", "1500000", "800", "0"});
        poll->setTab(0);
        QList<StepSample> samples;
        QStringList vars;
        connect(poll.get(), &StepResponsePoll::responseShown, this,
                [&](int, const QString&, const QString&, const QString& var) { vars << var; });
        connect(poll.get(), &StepResponsePoll::sampleTaken, this, [&](const StepSample& s) {
            samples << s;
            if (samples.size() == 1)
                unit->setStepRecord({"1500", "9000", "1500000", "800", "0"});
            if (samples.size() == 2)
                program->state.AnalysisMeteringActive = false;
        });
        poll->PollStepResponse();

        QCOMPARE(samples.size(), 2);
        QVERIFY(std::isnan(samples[0].var));
        QCOMPARE(samples[0].vrms, 120.0);
        // Vrms jumped sevenfold: the filter shows the last reading, the plot has none.
        QVERIFY(std::isnan(samples[1].vrms));
        QCOMPARE(samples[1].ifd, 1.5);
        QCOMPARE(samples[1].pf, 0.8);
        // The status keeps the last text it could show.
        QCOMPARE(vars.last(), QStringLiteral("0.000"));
    }

    // Fast capture asks for records back to back and for the status word about once a second.
    void fastCaptureRecordsBackToBack() {
        online({"1500", "1200", "624", "800", "0"});
        poll->setFastCapture(true);
        int records = 0;
        connect(poll.get(), &StepResponsePoll::sampleTaken, this, [&] {
            if (++records == 8)
                program->state.AnalysisMeteringActive = false;
        });
        poll->PollStepResponse();
        const QStringList log = unit->commandTexts();
        QCOMPARE(log.count(QStringLiteral("PCET")), 9);
        // One status query goes with the first record; the next waits a second.
        QVERIFY2(log.count(QStringLiteral("STATUS")) < 3, qPrintable(log.join(u',')));
        QCOMPARE(log.first(), QStringLiteral("PCET"));
    }

    // Seven failed records in a row close the link; an "ERROR" in between starts the count again.
    void sevenFailuresCloseTheLink() {
        online({"1500", "1200", "624", "800", "0"});
        program->linkState.DefaultTimeout = 150;
        std::atomic<int> pcets = 0;
        sim::SimulatedUnit* u = unit.get();
        unit->setCommandHook([u, &pcets](const sim::LogEntry& e) {
            sim::Faults f;
            if (e.text == QLatin1String("PCET")) {
                const int n = ++pcets;
                f.silent = n != 6;
                f.rejectAll = n == 6;
            }
            u->setFaults(f);
        });
        poll->PollStepResponse();
        unit->setCommandHook({});

        QCOMPARE(pcets.load(), 5 + 1 + 6);
        QVERIFY(!program->linkState.isCommOpen());
        QCOMPARE(poll->LoopIndex(), -1);
        QCOMPARE(prompts.messages.first().text,
                 QStringLiteral("The ZVR-100 unit is no longer sending step response metering "
                                "data.\r\n                            Closing the communication "
                                "port.\r\n"));
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Communication Error"));
        QCOMPARE(prompts.messages.first().buttons, MsgButtons::Ok);
    }

    void refusedWhileMeteringRuns() {
        online({"1500", "1200", "624", "800", "0"});
        program->state.MeteringActive = true;
        poll->PollStepResponse();
        QVERIFY(!program->state.AnalysisMeteringActive);
        QCOMPARE(poll->LoopIndex(), -1);
        // Metering started while the acquisition waits: it stops before its next record.
        program->state.MeteringActive = false;
        program->state.AnalysisMeteringActive = true;
        QTimer::singleShot(0, this, [this] { program->state.MeteringActive = true; });
        poll->PollStepResponse();
        QCOMPARE(pcetCount(), 0);
    }

    // A set-point command asked for during the loop's own exchange waits for the record and its
    // status query, so the replies never mix.
    void commandDuringExchangeWaitsForIt() {
        online({"1500", "1200", "624", "800", "0"});
        unit->setLatencyMs(150);
        QString reply;
        connect(unit.get(), &sim::SimulatedUnit::commandReceived, this, [&](const QString& t) {
            if (t != QLatin1String("PCET") || !reply.isNull())
                return;
            QVERIFY(program->link.LineBusy());
            program->link.RunOperation([&] {
                reply = program->link.SendCommand(QStringLiteral("Read set 2="),
                                                  QStringLiteral(">"), 2500);
                program->state.AnalysisMeteringActive = false;
            });
        });
        poll->PollStepResponse();
        QCOMPARE(reply, QStringLiteral("Read set 2=1200\r\n>"));
        QCOMPARE(unit->commandTexts().mid(0, 3), (QStringList{"PCET", "STATUS", "Read set 2="}));
    }
};

ZVR_REGISTER_TEST(StepResponsePollTest)
#include "step_response_poll_test.moc"
