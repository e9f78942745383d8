#include "screens/reading_history.h"

#include "test_registry.h"

#include <QTest>

using namespace zvr;

class ReadingHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void rejectSpike_data();
    void rejectSpike();
};

void ReadingHistoryTest::rejectSpike_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<double>>("raw");
    QTest::addColumn<QList<double>>("shown");

    // The history starts at zero: the first real value is held back once.
    QTest::newRow("start") << "MT" << QList<double>{1200, 1200, 1201}
                           << QList<double>{0, 1200, 1201};
    // A genuine jump shows one poll late; a lone outlier never shows.
    QTest::newRow("jump") << "MT" << QList<double>{1200, 1200, 4800, 4800}
                          << QList<double>{0, 1200, 1200, 4800};
    QTest::newRow("outlier") << "MT" << QList<double>{1200, 1200, 4800, 1200, 1200}
                             << QList<double>{0, 1200, 1200, 1200, 1200};
    // Bounds are inclusive and "MT" compares magnitudes.
    QTest::newRow("bounds") << "MT" << QList<double>{100, 100, 200, 50, -100}
                            << QList<double>{0, 100, 200, 50, -100};
    // "AN" keeps the sign: a sign change is a spike.
    QTest::newRow("signed") << "AN" << QList<double>{-800, -800, -700, 700, 700}
                            << QList<double>{0, -800, -700, -700, 700};
}

void ReadingHistoryTest::rejectSpike() {
    QFETCH(QString, kind);
    QFETCH(QList<double>, raw);
    QFETCH(QList<double>, shown);
    ReadingHistory history;
    const int index = kind == QLatin1String("MT") ? 4 : 2;
    for (qsizetype i = 0; i < raw.size(); ++i)
        QCOMPARE(history.RejectSpike(raw[i], index, kind), shown[i]);
    // Slots are independent, and an out-of-range index passes the value through.
    QCOMPARE(history.RejectSpike(500, index + 1, kind), 0.0);
    QCOMPARE(history.RejectSpike(500, 99, kind), 500.0);
}

ZVR_REGISTER_TEST(ReadingHistoryTest)
#include "reading_history_test.moc"
