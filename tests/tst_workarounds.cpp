// The table of workarounds: each entry complete, each engine fault with a
// canary in the suite, the switch read as documented, the version check.
#include "workarounds.h"

#include <QTest>

using namespace quendly;

class TestWorkarounds : public QObject
{
    Q_OBJECT

private slots:
    void everyEntrySaysWhatItAnswersAndHowItIsChecked();
    void theSwitchNamesWhatGoesOff_data();
    void theSwitchNamesWhatGoesOff();
    void aNewerEngineCallsForTheCanaries_data();
    void aNewerEngineCallsForTheCanaries();
};

void TestWorkarounds::everyEntrySaysWhatItAnswersAndHowItIsChecked()
{
    // The canaries the suite registers (tests/CMakeLists.txt).
    const QStringList canaries = QString::fromLatin1(QUENDLY_CANARIES).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QSet<QString> ids;
    for (const Workaround &entry : workarounds()) {
        const QString id = QLatin1String(entry.id);
        QVERIFY2(!ids.contains(id), qPrintable(id + QLatin1String(" is in the table twice")));
        ids.insert(id);
        QVERIFY2(workaround(entry.id) == &entry, entry.id);
        QVERIFY2(QByteArray(entry.where).size() > 5 && QByteArray(entry.answers).size() > 40, entry.id);
        QVERIFY2(!QVersionNumber::fromString(QLatin1String(entry.checkedOn)).isNull(), entry.id);
        // A fault names its report or says it has none, and has a canary.
        if (entry.kind == WorkaroundKind::EngineFault) {
            QVERIFY2(QByteArray(entry.answers).startsWith("unreported. ")
                         || QByteArray(entry.answers).contains("QTBUG-"),
                     entry.id);
            QVERIFY2(canaries.contains(id), qPrintable(id + QLatin1String(" has no canary")));
        }
    }
    for (const QString &canary : canaries)
        QVERIFY2(ids.contains(canary), qPrintable(canary + QLatin1String(": a canary for no workaround")));
}

void TestWorkarounds::theSwitchNamesWhatGoesOff_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("off");
    QTest::addColumn<QStringList>("unknown");
    QTest::newRow("unset") << QByteArray() << QStringList() << QStringList();
    QTest::newRow("one") << QByteArray("blank-write") << QStringList{"blank-write"} << QStringList();
    QTest::newRow("blanks and empty parts") << QByteArray(" blank-write , focus-chain,,")
                                           << QStringList{"blank-write", "focus-chain"} << QStringList();
    QTest::newRow("a typing error is named, the rest goes off")
        << QByteArray("blank_write,focus-chain") << QStringList{"focus-chain"} << QStringList{"blank_write"};
    QTest::newRow("case counts") << QByteArray("Blank-Write") << QStringList() << QStringList{"Blank-Write"};
}

void TestWorkarounds::theSwitchNamesWhatGoesOff()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, off);
    QFETCH(QStringList, unknown);
    QStringList notUnderstood;
    QStringList switched;
    for (const QByteArray &id : workaroundsSwitchedOff(value, &notUnderstood))
        switched.append(QString::fromLatin1(id));
    switched.sort();
    QCOMPARE(switched, off);
    QCOMPARE(notUnderstood, unknown);
}

void TestWorkarounds::aNewerEngineCallsForTheCanaries_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("due");
    QTest::newRow("the engine it was checked on") << "blank-write" << "6.4.2" << false;
    QTest::newRow("an older engine") << "blank-write" << "6.4.0" << false;
    QTest::newRow("a newer patch release") << "blank-write" << "6.4.3" << true;
    QTest::newRow("a newer minor release") << "focus-report" << "6.8.0" << true;
    QTest::newRow("a shim outgrows nothing") << "text-range" << "6.8.0" << false;
}

void TestWorkarounds::aNewerEngineCallsForTheCanaries()
{
    QFETCH(QString, id);
    QFETCH(QString, running);
    QFETCH(bool, due);
    const Workaround *entry = workaround(id.toLatin1().constData());
    QVERIFY(entry);
    QCOMPARE(QLatin1String(entry->checkedOn), QLatin1String("6.4.2"));
    QCOMPARE(workaroundDueForCheck(*entry, QVersionNumber::fromString(running)), due);
}

QTEST_MAIN(TestWorkarounds)
#include "tst_workarounds.moc"
