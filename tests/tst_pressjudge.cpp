// What a preview hands to the browser: the rule that ties the addresses a
// page goes for to the presses its user made, as sequences of events.

#include "pressjudge.h"

#include <QTest>

using namespace quendly;

namespace {

// One event a step: "press X,Y" (a mouse press at a screen point), "key"
// (a key press), "report KIND URL at X,Y" or "report KIND URL key" (the
// page's word; KIND link, form or none), "offer URL" or "offer-form URL"
// (the engine's), "late" (the last press is no longer recent). Answers the
// addresses followed and kept, in order; a posting form pressed counts as
// kept, after a "posted " mark.
QPair<QStringList, QStringList> judge(const QStringList &steps)
{
    // Each call gets its own judge, so no press or waiting offer carries over from one row to the
    // next.
    PressJudge judge;
    // The judge is told with each report and offer whether the press is recent. It starts true, so
    // a row without a press is decided by that lack and not by time.
    bool recent = true;
    QStringList followed, kept;
    // One verdict can hold an address to follow, several kept ones and a posted one. Kept
    // addresses go in before the posted mark, and the rows' expected order relies on that.
    const auto take = [&](const PressJudge::Verdict &verdict) {
        if (!verdict.follow.isEmpty())
            followed.append(verdict.follow.toString());
        for (const QUrl &url : verdict.kept)
            kept.append(url.toString());
        if (!verdict.posted.isEmpty())
            kept.append(QLatin1String("posted ") + verdict.posted.toString());
    };
    const auto point = [](const QString &text) {
        const QStringList xy = text.split(QLatin1Char(','));
        return QPointF(xy.value(0).toDouble(), xy.value(1).toDouble());
    };
    for (const QString &step : steps) {
        // Empty parts survive the split, so "report none  at 1,1" with its two spaces has an empty
        // address as word 2 and still has its point as word 4.
        const QStringList word = step.split(QLatin1Char(' '));
        if (word[0] == QLatin1String("press")) {
            recent = true;
            take(judge.pressed({false, point(word[1])}));
        } else if (word[0] == QLatin1String("key")) {
            recent = true;
            take(judge.pressed({true, {}}));
        } else if (word[0] == QLatin1String("report")) {
            // "post-form" is a kind too. A word not listed here quietly becomes Nothing, so a
            // misspelt kind does not stop the test.
            const auto kind = word[1] == QLatin1String("link")        ? PressJudge::Pressed::Link
                              : word[1] == QLatin1String("form")      ? PressJudge::Pressed::Form
                              : word[1] == QLatin1String("post-form") ? PressJudge::Pressed::PostForm
                                                                      : PressJudge::Pressed::Nothing;
            const PressJudge::Press press = word.value(3) == QLatin1String("key")
                                                ? PressJudge::Press{true, {}}
                                                : PressJudge::Press{false, point(word.value(4))};
            take(judge.reported(kind, QUrl(word[2]), press, recent));
        } else if (word[0] == QLatin1String("offer") || word[0] == QLatin1String("offer-form")) {
            take(judge.offered(QUrl(word[1]), word[0] == QLatin1String("offer-form"), recent));
        } else if (word[0] == QLatin1String("late")) {
            recent = false;
        } else {
            // Aborts the whole run, so a mistyped step cannot pass for one that changed nothing.
            qFatal("no such step: %s", qPrintable(step));
        }
    }
    // Offers still waiting in the judge show in neither list. A row that expects them must end
    // with a step that settles them.
    return {followed, kept};
}

const QString x = QStringLiteral("http://h/x"), y = QStringLiteral("http://h/y");

} // namespace

class TestPressJudge : public QObject
{
    Q_OBJECT

private slots:
    void onlyThePressedAddressLeaves_data();
    void onlyThePressedAddressLeaves();
};

void TestPressJudge::onlyThePressedAddressLeaves_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("followed");
    QTest::addColumn<QStringList>("kept");

    // The report alone sends nothing out; the address is followed once it has been both reported
    // and offered.
    QTest::newRow("a pressed link, reported, then offered")
        << QStringList{"press 10,20", "report link " + x + " at 10,20", "offer " + x} << QStringList{x}
        << QStringList();
    QTest::newRow("offered before the report comes")
        << QStringList{"press 10,20", "offer " + x, "report link " + x + " at 10,20"} << QStringList{x}
        << QStringList();
    QTest::newRow("the page goes elsewhere than the press")
        << QStringList{"press 10,20", "report link " + x + " at 10,20", "offer " + y} << QStringList()
        << QStringList{y};
    QTest::newRow("a held offer elsewhere is kept when the report comes")
        << QStringList{"press 10,20", "offer " + y, "offer " + x, "report link " + x + " at 10,20"}
        << QStringList{x} << QStringList{y};
    // The first report's point is 24 pixels above the last press, so it is ignored. Were it
    // believed, x would be the pressed address and y would be kept.
    QTest::newRow("a report of the press before the last one counts for nothing")
        << QStringList{"press 10,20", "press 10,44", "report link " + x + " at 10,20", "report link " + y + " at 10,44",
                       "offer " + y}
        << QStringList{y} << QStringList();
    QTest::newRow("a late key report does not stand for a click")
        << QStringList{"key", "press 3,3", "report link " + x + " key", "report link " + y + " at 3,3", "offer " + y}
        << QStringList{y} << QStringList();
    QTest::newRow("a late click report does not stand for a key press")
        << QStringList{"press 3,3", "key", "report link " + x + " at 3,3", "report link " + y + " key", "offer " + y}
        << QStringList{y} << QStringList();
    // Both coordinates are 0.4 off and still match, while the next row's 2 pixels do not.
    QTest::newRow("the page's point is rounded")
        << QStringList{"press 10.4,19.6", "report link " + x + " at 10,20", "offer " + x} << QStringList{x}
        << QStringList();
    // The closing press brings out the offer, which would otherwise still be waiting for a
    // matching report.
    QTest::newRow("a point two pixels off is another press")
        << QStringList{"press 10,20", "report link " + x + " at 12,20", "offer " + x, "press 50,50"} << QStringList()
        << QStringList{x};
    // The report names the form's address without a query, yet the offer matches and is followed
    // with its query intact.
    QTest::newRow("a form, its fields in the query")
        << QStringList{"press 1,1", "report form " + x + " at 1,1", "offer-form " + x + "?q=ring"}
        << QStringList{x + "?q=ring"} << QStringList();
    QTest::newRow("a posting form stays, said to be pressed")
        << QStringList{"press 1,1", "report post-form " + x + " at 1,1", "offer-form " + x} << QStringList()
        << QStringList{"posted " + x};
    // The first offer and the report together give the single posted mark; the second offer comes
    // out as an ordinary kept address.
    QTest::newRow("a posting form offered before the report")
        << QStringList{"press 1,1", "offer-form " + x, "report post-form " + x + " at 1,1", "offer-form " + x}
        << QStringList() << QStringList{"posted " + x, x};
    QTest::newRow("a link to a form's address is not the form")
        << QStringList{"press 1,1", "report form " + x + " at 1,1", "offer " + x} << QStringList()
        << QStringList{x};
    QTest::newRow("a form to a pressed link's address is not the link")
        << QStringList{"press 1,1", "report link " + x + " at 1,1", "offer-form " + x} << QStringList()
        << QStringList{x};
    // The first offer uses up the press, so the same address offered again is kept.
    QTest::newRow("one address a press")
        << QStringList{"press 1,1", "report link " + x + " at 1,1", "offer " + x, "offer " + x} << QStringList{x}
        << QStringList{x};
    QTest::newRow("a press on nothing")
        << QStringList{"press 1,1", "offer " + x, "report none  at 1,1"} << QStringList() << QStringList{x};
    // The point 0,0 is also what an unset QPointF holds, so a report there must not match a press
    // that was never made.
    QTest::newRow("no press at all")
        << QStringList{"offer " + x, "report link " + x + " at 0,0", "offer " + x} << QStringList()
        << QStringList{x, x};
    // A matching report does not outlast the press: recency counts again when the offer comes.
    QTest::newRow("no longer recent")
        << QStringList{"press 1,1", "report link " + x + " at 1,1", "late", "offer " + x} << QStringList()
        << QStringList{x};
    // The second press settles the waiting x as kept, so the later report naming x finds nothing
    // to follow.
    QTest::newRow("a new press drops what the last one left waiting")
        << QStringList{"press 1,1", "offer " + x, "press 1,30", "report link " + x + " at 1,30", "offer " + y}
        << QStringList() << QStringList{x, y};

    // Sixteen offers can wait for a report. Of the 17 here, 0 to 15 wait and number 16 is kept at
    // once, so it leads the kept list. The report then releases number 0 to be followed and 1 to
    // 15 to be kept, in order.
    QStringList flood = {"press 1,1"};
    QStringList floodKept;
    for (int i = 0; i < 17; ++i)
        flood.append(QStringLiteral("offer http://h/%1").arg(i));
    floodKept.append(QStringLiteral("http://h/16"));
    for (int i = 1; i < 16; ++i)
        floodKept.append(QStringLiteral("http://h/%1").arg(i));
    flood.append(QStringLiteral("report link http://h/0 at 1,1"));
    QTest::newRow("a page that offers without end") << flood << QStringList{QStringLiteral("http://h/0")} << floodKept;
}

void TestPressJudge::onlyThePressedAddressLeaves()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, followed);
    QFETCH(QStringList, kept);
    const auto [wereFollowed, wereKept] = judge(steps);
    // The lists are compared whole, so order and repeats count: an address kept twice must be
    // listed twice.
    QCOMPARE(wereFollowed, followed);
    QCOMPARE(wereKept, kept);
}

// The judge works on plain values passed in, so no application object or event loop is needed.
QTEST_APPLESS_MAIN(TestPressJudge)
#include "tst_pressjudge.moc"
