// The test kit's own promise: a long text that differs in its middle is
// reported at its first differing position, with context from both sides.
#include "composer.h"
#include "testkit.h"

#include <QTest>

class TestKit : public QObject
{
    Q_OBJECT

private slots:
    void aBrokenTemplateShowsWhereItDiffers();
};

void TestKit::aBrokenTemplateShowsWhereItDiffers()
{
    // The builder page with one character of its eBay template changed, as a
    // slip in editing would change it.
    const QString page = quendly::composeBuilderPage(quendly::PageHosts::configured());
    const qsizetype at = page.indexOf(QLatin1String("-CAMPID-"));
    QVERIFY(at > 1000);
    QString broken = page;
    broken[at + 1] = QLatin1Char('K');
    const QString lineEnds = page.left(at + 1);
    const qsizetype line = lineEnds.count(QLatin1Char('\n')) + 1;
    const qsizetype column = at + 1 - (lineEnds.lastIndexOf(QLatin1Char('\n')) + 1) + 1;

    const QString said = textDifference(broken, page);
    QVERIFY2(said.startsWith(QStringLiteral("first difference at position %1 (line %2, column %3); %4 and %4 characters\n")
                                 .arg(at + 1)
                                 .arg(line)
                                 .arg(column)
                                 .arg(page.size())),
             qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("-[>>]KAMPID-")) && said.contains(QLatin1String("-[>>]CAMPID-")),
             qPrintable(said));
    // Both sides are cut to the context, however long the page.
    QVERIFY2(said.size() < 300, qPrintable(said));
    QCOMPARE(textDifference(page, page), QString());
    // One text the start of the other: the difference is where it ends.
    QVERIFY(textDifference(page.left(10), page).startsWith(QLatin1String("first difference at position 10 ")));
}

QTEST_MAIN(TestKit)
#include "tst_kit.moc"
