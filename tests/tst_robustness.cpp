// Generation under any input: a seeded sweep of keywords and IDs made of the
// characters that break code (quotes, brackets, ampersands, backslashes, "$"
// patterns, "</script>", controls, right-to-left marks, astral characters,
// lone surrogates) and of every length from nothing to 10,000 characters,
// over every store type and marketplace.
#include "categories.h"
#include "pagefixture.h"
#include "previewservice.h"
#include "storecode.h"
#include "tokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace quendly;

namespace {

// Drives the store form with random values and checks what comes out against rules restated in
// C++. randomCase() makes the input, caseLiteral() turns a batch into script text, and the
// injected quendlySweep() fills the form, presses the button and hands back the field contents
// plus, on success, the two generated texts. For those field contents expectedMessage() decides
// whether a refusal or a store is due; refusals are matched to the page's alerts in order, and
// stores are read back and compared value by value. One page serves the whole run, so batches must
// go in order.
constexpr quint32 seed = 20261212;
constexpr int caseCount = 3000;
// Cases go to the page 50 to a script call, which makes 60 calls for 3000 cases. Keep caseCount a
// multiple of this: the loop runs whole batches, so a remainder would run more cases than the
// closing summary reports.
constexpr int batchSize = 50;

// The two lone surrogates are built from QChar because they are not characters a literal can
// spell. Drawn one after the other, 0xD800 then 0xDC00, they form a valid pair, which wellFormed()
// must then keep.
const QStringList pieces = {
    QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("&"),
    QStringLiteral("\\"), QStringLiteral("$&"), QStringLiteral("$$"), QStringLiteral("$`"), QStringLiteral("$'"),
    QStringLiteral("$1"), QStringLiteral("</script>"), QStringLiteral("<!--"), QStringLiteral("-->"),
    QStringLiteral("<script>alert(1)</script>"), QStringLiteral("\" onload=\"x"), QStringLiteral("&amp;"),
    QStringLiteral("&lt1"), QStringLiteral("%41"), QStringLiteral("+"), QStringLiteral("#"), QStringLiteral("?"),
    QStringLiteral("\t"), QString(QChar(0)), QString(QChar(7)), QString(QChar(0x1b)), QString(QChar(0x7f)),
    QStringLiteral("\u00e9"), QStringLiteral("\u00e7a"), QStringLiteral("\u4e2d\u6587"), QStringLiteral("\u200f"),
    QStringLiteral("\u202e"), QStringLiteral("\u2028"), QStringLiteral("\U0001F600"), QStringLiteral("\U0001D11E"),
    QString(QChar(0xD800)), QString(QChar(0xDC00)), QStringLiteral("-SssS-"), QStringLiteral("-LllL-"),
    QStringLiteral("-ScpT-"), QStringLiteral("-KEY-"), QStringLiteral("-AMZID-"), QStringLiteral("-"),
    QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("7"), QStringLiteral("."),
};

QString randomValue(QRandomGenerator &random)
{
    // Mostly short, sometimes long; the length counts pieces, not characters.
    static const int lengths[] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 20, 40, 100, 1000, 3000};
    // A lower bound in UTF-16 units, since the loop compares it with value.size(). The last piece
    // may overshoot it: a length of 1 can yield the 25 units of the script element with the alert.
    int length = lengths[random.bounded(int(std::size(lengths)))];
    QString value;
    while (value.size() < length) {
        // Runs of plain letters keep long values from being all specials.
        if (random.bounded(3) == 0)
            value += QString(random.bounded(1, 8), QLatin1Char('a' + random.bounded(26)));
        else
            value += pieces[random.bounded(int(pieces.size()))];
    }
    // About one value in 40 is replaced by the long case. The nine characters overwritten at 5000
    // are as many as the closing tag has, so the size stays 10,000.
    if (random.bounded(40) == 0)
        value = QString(10000, QLatin1Char('x')).replace(5000, 9, QStringLiteral("</script>"));
    return value;
}

struct Case
{
    QString type, country, ebayList, ebayCategory, market, amazonList, amazonCategory;
    QString keyword, campId, amazonId;
};

// The list name must be one findCategoryList() knows, because the result is used without a null
// check.
QString pick(QRandomGenerator &random, const QString &listName)
{
    const CategoryList *list = findCategoryList(listName);
    // Now and then the prompt option, which some store types must refuse.
    if (random.bounded(20) == 0)
        return list->prompt.value;
    return list->options[random.bounded(int(list->options.size()))].value;
}

// Values for both widgets are drawn even when the type uses one of them, so a case can hold a
// prompt category or a short ID that must not cause a refusal. The order of the draws is part of
// the sweep: adding or moving one changes the cases that follow it.
Case randomCase(QRandomGenerator &random)
{
    static const QStringList types = {"ebay", "amazon", "ebayamazon", "amazonebay"};
    static const QList<QPair<QString, QString>> countries = {
        {"US", "uscat"}, {"UK", "ukcat"}, {"CA", "cacat"}, {"AU", "aucat"}, {"FR", "ukcat"}, {"DE", "ukcat"}};
    static const QList<QPair<QString, QString>> markets = {
        {"US", "usamzcat"}, {"GB", "ukamzcat"}, {"CA", "caamzcat"}, {"DE", "deamzcat"}, {"FR", "framzcat"}};
    Case c;
    c.type = types[random.bounded(4)];
    // Country and market are drawn apart, so an eBay country of US can meet an Amazon market of
    // DE.
    const auto &country = countries[random.bounded(int(countries.size()))];
    const auto &market = markets[random.bounded(int(markets.size()))];
    c.country = country.first;
    c.ebayList = country.second;
    c.ebayCategory = pick(random, c.ebayList);
    c.market = market.first;
    c.amazonList = market.second;
    c.amazonCategory = pick(random, c.amazonList);
    c.keyword = randomValue(random);
    c.campId = randomValue(random);
    c.amazonId = randomValue(random);
    return c;
}

// What a value reads as where it cannot be held exactly: an address carries
// a lone surrogate as U+FFFD, and a title a NUL too.
QString wellFormed(const QString &value, bool nulToo)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        // A high half followed by a low half is copied whole, and the extra ++i steps over the low
        // half so it is not taken for a lone one. So D83D DE00 stays as it is, while D800 followed
        // by "a" becomes U+FFFD and "a". The bounds test comes first because a high half may end
        // the value.
        if (ch.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += ch;
            out += value[++i];
        } else if (ch.isSurrogate() || (nulToo && ch.unicode() == 0)) {
            out += QChar(0xFFFD);
        } else {
            out += ch;
        }
    }
    return out;
}

// The message generation must give for these values, or none.
QString expectedMessage(const Case &c, const QString &keyword, const QString &campId, const QString &amazonId)
{
    // The types are "ebay", "amazon" and the two combinations, so a type that is not purely one
    // includes the other.
    const bool ebay = c.type != QLatin1String("amazon");
    const bool amazon = c.type != QLatin1String("ebay");
    // The order of these tests is the order in which the page must complain, as one message is
    // expected per case. An "ebayamazon" case with a good keyword, a 4-unit Associate ID and an
    // empty campaign ID must give the Amazon message. Sizes are UTF-16 units, as in the page's
    // script: one emoji counts 2 and is refused as a keyword, while three spaces pass.
    if (keyword.size() < 3)
        return QStringLiteral("Enter Primary Keyword");
    if (amazon && amazonId.size() < 5)
        return QStringLiteral("Please Enter your Amazon Associate ID!");
    if (amazon && c.amazonCategory == QLatin1String("select"))
        return QStringLiteral("Please select a valid Amazon Category!");
    if (ebay && campId.size() < 5)
        return QStringLiteral("Please Enter your eBay Campaign ID!");
    if (ebay && c.ebayCategory == QLatin1String("select"))
        return QStringLiteral("Please select a valid eBay Category!");
    return QString();
}

// Setting a value from script fires no change event, so the form's handlers are called by hand
// after each select they belong to. The fields are read back before the click. A refused case
// returns three strings and a generated one five; the code window's visibility tells them apart,
// which is why it is closed again before the next case.
const char sweepScript[] = R"JS(
window.quendlySweep = function (cases) {
    var f = document.myform, results = [];
    for (var i = 0; i < cases.length; i++) {
        var c = cases[i];
        f.storetype.value = c.type; changemystore();
        f.country.value = c.country; changecat();
        f.amazoncountry.value = c.market; changeamazoncat();
        f[c.ebayList].value = c.ebayCategory;
        f[c.amazonList].value = c.amazonCategory;
        f.primarykey.value = c.keyword; f.ebaycamp.value = c.campId; f.amazonid.value = c.amazonId;
        var r = [f.primarykey.value, f.ebaycamp.value, f.amazonid.value];
        f.B1.click();
        if (document.getElementById('codewindow').style.visibility == 'visible') {
            r.push(f.GeneratedCode.value, document.previewform.preview.value);
            closecodewindow();
        }
        results.push(r);
    }
    // JSON text keeps lone surrogates, which the engine's own transfer would not.
    return JSON.stringify(results);
};
)JS";

QString caseLiteral(const Case &c)
{
    // The nine-argument arg() substitutes in one pass, so a "%41" inside a value is not taken for
    // a marker there. The second call scans the joined text again and fills the lowest-numbered
    // marker: %10 wins over a "%41" brought in by a value, but a new piece such as "%5" could take
    // its place.
    return QStringLiteral("{type:%1,country:%2,ebayList:%3,ebayCategory:%4,market:%5,amazonList:%6,"
                          "amazonCategory:%7,keyword:%8,campId:%9,amazonId:%10}")
        .arg(jsString(c.type), jsString(c.country), jsString(c.ebayList), jsString(c.ebayCategory),
             jsString(c.market), jsString(c.amazonList), jsString(c.amazonCategory), jsString(c.keyword),
             jsString(c.campId))
        .arg(jsString(c.amazonId));
}

} // namespace

class TestRobustness : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain() before it creates the application object, so engine setup that must
    // come first belongs here.
    static void initMain() { prepareEngine(); }

private slots:
    void anyInputGivesItsMessageOrValidCode();
};

void TestRobustness::anyInputGivesItsMessageOrValidCode()
{
    PageFixture page;
    page.js(QString::fromLatin1(sweepScript));
    // The fixed seed lets a failing case number be reached again by running the same build.
    QRandomGenerator random(seed);
    int generated = 0, refused = 0;

    for (int done = 0; done < caseCount; done += batchSize) {
        QList<Case> cases;
        QStringList literals;
        for (int i = 0; i < batchSize; ++i) {
            cases.append(randomCase(random));
            literals.append(caseLiteral(cases.last()));
        }
        // Alerts pile up on the page across batches, so this batch's begin at the present count.
        const qsizetype alertsBefore = page.alerts.size();
        const QVariantList results = QJsonDocument::fromJson(
            page.text(QStringLiteral("quendlySweep([%1])").arg(literals.join(QLatin1Char(',')))).toUtf8()).array().toVariantList();
        QCOMPARE(results.size(), cases.size());
        QVERIFY2(page.scriptErrors.isEmpty(), qPrintable(page.scriptErrors.join(QLatin1Char('\n'))));
        qsizetype nextAlert = alertsBefore;

        for (int i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            const QStringList r = results[i].toStringList();
            // The fields hold what a text field keeps of the value (no line breaks).
            const QString keyword = r.value(0), campId = r.value(1), amazonId = r.value(2);
            // Judged by what the fields held, not by the values drawn, since a field may have
            // altered them.
            const QString message = expectedMessage(c, keyword, campId, amazonId);
            // The keyword is filled in last, so a percent sign in it is not read as a marker by a
            // later arg().
            const QByteArray where = QStringLiteral("case %1: %2 %3/%4 keyword %5")
                                         .arg(done + i).arg(c.type, c.country, c.market)
                                         .arg(keyword.left(60).toHtmlEscaped()).toUtf8();
            if (!message.isEmpty()) {
                QVERIFY2(r.size() == 3, where.constData());
                // value() gives an empty string past the end of the list, so a missing alert fails
                // the comparison instead of reading out of range.
                QVERIFY2(page.alerts.value(nextAlert++) == message, where.constData());
                ++refused;
                continue;
            }
            QVERIFY2(r.size() == 5, where.constData());
            ++generated;
            const QString code = r[3], preview = r[4];
            const bool ebay = c.type != QLatin1String("amazon"), amazon = c.type != QLatin1String("ebay");
            const bool canada = c.market == QLatin1String("CA");

            // Both texts must read back as the same store: the code to copy and the code the
            // preview form posts.
            for (const QVariantMap &read : {readStoreCode(page, code), readStoreCode(page, storeCodeFromPreview(preview))}) {
                QVERIFY2(read.value(QStringLiteral("errors")).toList().isEmpty(), where.constData());
                // An "ebayamazon" store has four scripts for US, but two scripts and one iframe
                // for CA. A closing tag that got out of a value would upset these counts.
                const int scripts = (ebay ? 2 : 0) + (amazon && !canada ? 2 : 0);
                QVERIFY2(read.value(QStringLiteral("scripts")).toInt() == scripts, where.constData());
                QVERIFY2(read.value(QStringLiteral("iframes")).toInt() == (amazon && canada ? 1 : 0), where.constData());
                if (ebay) {
                    QVERIFY2(read.value(QStringLiteral("written")).toInt() == 1, where.constData());
                    QVERIFY2(read.value(QStringLiteral("ebayParams")).toInt() == 27, where.constData());
                    // These values travel in an address, hence wellFormed(); a NUL is expected to
                    // survive there. The counts beside them catch an ampersand that split a value
                    // into a further parameter.
                    QVERIFY2(read.value(QStringLiteral("keyword")).toString() == wellFormed(keyword, false), where.constData());
                    QVERIFY2(read.value(QStringLiteral("campId")).toString() == wellFormed(campId, false), where.constData());
                }
                if (amazon && canada) {
                    QVERIFY2(read.value(QStringLiteral("canadaParams")).toInt() == 11, where.constData());
                    QVERIFY2(read.value(QStringLiteral("frameAttributes")).toInt() == 9, where.constData());
                    QVERIFY2(read.value(QStringLiteral("t")).toString() == wellFormed(amazonId, false), where.constData());
                    QVERIFY2(read.value(QStringLiteral("search")).toString() == wellFormed(keyword, false), where.constData());
                } else if (amazon) {
                    QVERIFY2(read.value(QStringLiteral("widgetFields")).toInt() == 18, where.constData());
                    QVERIFY2(read.value(QStringLiteral("market")).toString() == c.market, where.constData());
                    // Outside Canada the tag and term are compared unchanged, so even lone
                    // surrogates must come through exactly.
                    QVERIFY2(read.value(QStringLiteral("tag")).toString() == amazonId, where.constData());
                    QVERIFY2(read.value(QStringLiteral("term")).toString() == keyword, where.constData());
                }
            }
            const QVariantMap read = readStoreCode(page, code);
            QVERIFY2(read.value(QStringLiteral("title")).toString() == wellFormed(keyword, true), where.constData());
            // html, head, title, body and the widgets' elements: nothing more.
            QVERIFY2(read.value(QStringLiteral("elements")).toInt()
                         == 4 + (ebay ? 2 : 0) + (amazon ? (canada ? 1 : 2) : 0),
                     where.constData());

            // The preview service renders the preview code to the same store.
            QString posted = preview;
            // Browsers send line breaks in form fields as CR LF, and previewPage() is called
            // directly here, so the conversion is done by hand.
            posted.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
            QVERIFY2(servedBodyOf(previewPage(posted)) == expectedServedBody(code, c.type), where.constData());
        }
        // Catches an alert beyond the expected refusals, such as one raised by a case that also
        // generated code.
        QCOMPARE(page.alerts.size(), nextAlert);
    }
    qInfo("%d cases: %d generated, %d refused with their message", caseCount, generated, refused);
    // Keeps the sweep meaningful: more than 750 cases must generate and more than 300 be refused,
    // so a change to the random values cannot quietly leave one side untested.
    QVERIFY(generated > caseCount / 4 && refused > caseCount / 10);
}

QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
