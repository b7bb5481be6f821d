// The builder page as text: how it is joined, its outline, its hosts, and the
// category tables it is made from. No browser is involved here.
#include "categories.h"
#include "composer.h"
#include "testkit.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quendly;

namespace {

const QString declaration = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");

// The values stand in the order of the PageHosts fields. hostsGoWhereConfigured() swaps them back
// by plain text replacement, so no name may be part of another one or occur elsewhere in the page.
// Names under .test are reserved and belong to no real host.
PageHosts otherHosts()
{
    return {QStringLiteral("preview.test:9"), QStringLiteral("ebay.test"), QStringLiteral("amazon-ca.test"),
            QStringLiteral("widgets-us.test"), QStringLiteral("widgets-gb.test"),
            QStringLiteral("widgets-de.test"), QStringLiteral("widgets-fr.test")};
}

// The physical lines of a page, without their CR LF.
QStringList physicalLines(const QString &page)
{
    return page.split(QStringLiteral("\r\n"));
}

// Compares whole lines, so the line passed in needs its trailing blank. A missing line gives -1
// and a warning that names it, because the check that fails afterwards may show no more than a
// number.
int indexOf(const QStringList &lines, const QString &line, int from = 0)
{
    const int at = lines.indexOf(line, from);
    if (at < 0)
        qWarning("line not found: %s", qPrintable(line));
    return at;
}

} // namespace

// Each test composes the page or looks up the lists for itself, so the tests can run alone and in
// any order. Qt pairs the _data slot with the test of the same name and runs that test once per
// row.
class TestComposer : public QObject
{
    Q_OBJECT

private slots:
    void joinsLinesWithSpaceAndCrLf();
    void storedLinesCarryNoLineEndOrTrailingBlank();
    void outlineKeepsSectionsAndBlankLines();
    void scriptBlockSeparatesFunctions();
    void hostsGoWhereConfigured();
    void categoryListsKeepTheirInvariants_data();
    void categoryListsKeepTheirInvariants();
    void categoryListsDifferWhereMarketsDiffer();
    void categoryOptionsAreWrittenForThePage();
};

void TestComposer::joinsLinesWithSpaceAndCrLf()
{
    const QString page = composeBuilderPage(PageHosts::configured());
    QVERIFY(page.startsWith(declaration + QStringLiteral("<html> \r\n")));
    QVERIFY(page.endsWith(QStringLiteral(" \r\n</html>")));

    // Every line break is CR LF after one blank; there is no other line end.
    QCOMPARE(page.count(QLatin1Char('\r')), page.count(QStringLiteral("\r\n")));
    QCOMPARE(page.count(QLatin1Char('\n')), page.count(QStringLiteral("\r\n")));
    QCOMPARE(page.count(QStringLiteral("\r\n")), page.count(QStringLiteral(" \r\n")));

    // One physical line per stored line, the declaration sharing the first.
    const QStringList lines = physicalLines(page);
    // A page with N line breaks splits into N + 1 parts. The extra one is the closing tag, which
    // stands after the last break.
    QCOMPARE(lines.size(), storedPageLines().size() + 1);
    QCOMPARE(lines.last(), QStringLiteral("</html>"));
    // The bound leaves out the last line, which has no trailing blank. An empty line of the page
    // is a single blank and passes: it ends in one blank but not in two.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        QVERIFY2(lines[i].endsWith(QLatin1Char(' ')) && !lines[i].endsWith(QLatin1String("  ")),
                 qPrintable(QStringLiteral("line %1: \"%2\"").arg(i + 1).arg(lines[i])));
    }
    // None of these three marks may be left in the composed text.
    QVERIFY(!page.contains(QLatin1String("@{")));
    QVERIFY(!page.contains(QLatin1String("@include")));
    QVERIFY(!page.contains(QLatin1String("@options")));
}

void TestComposer::storedLinesCarryNoLineEndOrTrailingBlank()
{
    // The composer adds the one blank each line ends with, so stored lines
    // must not: an editor that trims blanks then cannot change the page.
    const QStringList &lines = storedPageLines();
    // A lower bound, so that the loop below cannot pass by running over an empty or badly
    // shortened list.
    QVERIFY(lines.size() > 800);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        QVERIFY2(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), qPrintable(line));
        // back() needs a string that is not empty, hence the order of the two tests. isSpace()
        // also catches tabs and no-break spaces, not just the plain blank.
        QVERIFY2(line.isEmpty() || !line.back().isSpace(),
                 qPrintable(QStringLiteral("stored line %1 ends in white space: \"%2\"").arg(i + 1).arg(line)));
    }
}

void TestComposer::outlineKeepsSectionsAndBlankLines()
{
    const QStringList lines = physicalLines(composeBuilderPage(PageHosts::configured()));
    // An empty stored line has its added blank by the time it is in the page, so it is compared as
    // " " and not as an empty string.
    const QString blank = QStringLiteral(" ");

    const QStringList head = {
        declaration + QStringLiteral("<html> "),
        blank,
        QStringLiteral("<head> "),
        QStringLiteral(R"(<meta http-equiv="Content-Language" content="en-us"> )"),
        QStringLiteral(R"(<meta http-equiv="Content-Type" content="text/html; charset=windows-1252"> )"),
        QStringLiteral(R"(<meta name="GENERATOR" content="Microsoft FrontPage 4.0"> )"),
        QStringLiteral(R"(<meta name="ProgId" content="FrontPage.Editor.Document"> )"),
        QStringLiteral("<title>Quendly</title> "),
        blank,
        QStringLiteral("<script> "),
        QStringLiteral("function changecat() "),
    };
    QCOMPARE(lines.mid(0, head.size()), head);

    const int headEnd = indexOf(lines, QStringLiteral("</head> "));
    // The eight lines run from headEnd - 4, the brace that closes the last function, to headEnd +
    // 3, the form tag. The two checks after this one carry on from there with headEnd + 4 and
    // headEnd + 5.
    QCOMPARE(lines.mid(headEnd - 4, 8),
             (QStringList{QStringLiteral("} "), blank, QStringLiteral("</script> "), blank,
                          QStringLiteral("</head> "), blank,
                          QStringLiteral(R"(<body bgcolor="#F4F4F4" topmargin="0" leftmargin="0" style="font-family: Verdana; font-size: 10pt"> )"),
                          QStringLiteral(R"(<form name="myform"> )")}));
    QVERIFY(lines[headEnd + 4].contains(QLatin1String("Fill-up the following form and press the button to generate HTML Code.")));
    QCOMPARE(lines[headEnd + 5], blank);

    // The hidden blocks follow the settings frame with their blank lines.
    struct Block { QString start; int blanksBefore; };
    // The entries stand in page order, and blanksBefore is an exact number of blank lines, not a
    // minimum.
    const QList<Block> blocks = {
        {QStringLiteral(R"(<div id="ebaycodewin" align="center" style="position:absolute;visibility:hidden; filter:alpha(opacity=100); left: 0; top:0"> )"), 2},
        {QStringLiteral(R"(<div id="amazoncodewin" align="center" style="position:absolute;visibility:hidden; filter:alpha(opacity=100); left: 0; top:0;"> )"), 2},
        {QStringLiteral(R"(<div id="codewindow" align="center" style="position:absolute; visibility:hidden; filter:alpha(opacity=100); left: 15; top: 80; width: 600px; border: 1px solid #FFA87D;"> )"), 2},
        {QStringLiteral("</form> "), 1},
        {QStringLiteral(R"(<div id="previewcodewin" align="center" style="position:absolute;visibility:hidden; filter:alpha(opacity=100); left: 0; top:0;"> )"), 1},
        {QStringLiteral("<script> "), 1},
    };
    int from = headEnd;
    for (const Block &block : blocks) {
        // Searching from the line after the previous block enforces the order. It also makes the
        // final "<script> " the one in the body, since the one in the head lies before headEnd. A
        // line that is not found gives -1 and fails the next check.
        const int at = indexOf(lines, block.start, from + 1);
        QVERIFY2(at > from, qPrintable(block.start));
        for (int i = 1; i <= block.blanksBefore; ++i)
            QCOMPARE(lines[at - i], blank);
        // This makes the count exact: for a block with 2, the lines at - 1 and at - 2 are blank
        // and at - 3 must not be.
        QVERIFY2(lines[at - block.blanksBefore - 1] != blank, qPrintable(block.start));
        from = at;
    }
    QCOMPARE(lines.mid(lines.size() - 4),
             (QStringList{QStringLiteral("</script> "), blank, QStringLiteral("</body> "), QStringLiteral("</html>")}));
    // The four lines after it are fixed by the check above, so this is the script's last
    // statement, with no blank line between it and the closing tag.
    QVERIFY(lines[lines.size() - 5].startsWith(QLatin1String("document.myform.")));

    // The code window's text area and the preview field are written empty.
    QVERIFY(lines.contains(QStringLiteral(R"(<p align="center" style="word-spacing: 0; margin-top: 0; margin-bottom: 0"><textarea rows="9" name="GeneratedCode" cols="90" style="font-family: Verdana; font-size: 8pt; background-color: #EFEFEF; color: #333333"></textarea></p> )")));
    QVERIFY(lines.contains(QStringLiteral("<textarea name=\"preview\"></textarea> ")));
}

void TestComposer::scriptBlockSeparatesFunctions()
{
    const QStringList lines = physicalLines(composeBuilderPage(PageHosts::configured()));
    const QStringList functions = {QStringLiteral("changecat"), QStringLiteral("changeamazoncat"),
                                   QStringLiteral("generatecode"), QStringLiteral("DisplayMessage"),
                                   QStringLiteral("closecodewindow"), QStringLiteral("selectmycode"),
                                   QStringLiteral("changemystore")};
    // One entry for each gap between neighbouring functions, so six for seven functions:
    // comments[f - 1] stands between function f - 1 and function f. A function added to the list
    // above needs its separator here.
    const QStringList comments = {QStringLiteral("//"), QStringLiteral("//----------------"),
                                  QStringLiteral("//----------"), QStringLiteral("//--------"),
                                  QStringLiteral("//--------"), QStringLiteral("//--------")};
    // The search starts at the top, so this is the end of the script in the head, not of the one
    // in the body.
    const int scriptEnd = indexOf(lines, QStringLiteral("</script> "));
    int previous = 0;
    for (int f = 0; f < functions.size(); ++f) {
        const int at = indexOf(lines, QStringLiteral("function %1() ").arg(functions[f]));
        QVERIFY2(at > previous && at < scriptEnd, qPrintable(functions[f]));
        // The first function has no function before it and follows the script tag directly, which
        // the outline test checks.
        if (f > 0) {
            // For changeamazoncat, where f is 1, the four lines above it are the closing brace of
            // changecat, a blank line, "// " and another blank line.
            QCOMPARE(lines.mid(at - 4, 4),
                     (QStringList{QStringLiteral("} "), QStringLiteral(" "), comments[f - 1] + QLatin1Char(' '),
                                  QStringLiteral(" ")}));
        }
        previous = at;
    }
    // Only the seven functions stand at the top level of the block.
    int topLevel = 0;
    // A true result adds 1. An indented function does not start its line with the word and is not
    // counted; as the loop above found the seven names, an equal total leaves no room for an
    // eighth.
    for (int i = 0; i < scriptEnd; ++i)
        topLevel += lines[i].startsWith(QLatin1String("function "));
    QCOMPARE(topLevel, functions.size());
}

void TestComposer::hostsGoWhereConfigured()
{
    const PageHosts hosts = otherHosts();
    const QString page = composeBuilderPage(hosts);
    QVERIFY(page.contains(QLatin1String("<form name=\"previewform\" action=\"http://preview.test:9/preview.php\" method=\"POST\" target=\"_blank\"> ")));
    // Exact counts catch a place that lost its host as well as one that gained it.
    QCOMPARE(page.count(QLatin1String("https://ebay.test/")), 2);
    QCOMPARE(page.count(QLatin1String("https://amazon-ca.test/e/cm?t=-AMZID-&o=15")), 1);
    for (const char *market : {"us", "gb", "de", "fr"}) {
        // The market appears in lower case in the host and in upper case in the path: "us" gives
        // widgets-us.test and /US/.
        const QString url = QStringLiteral("https://widgets-%1.test/20070822/%2/js/AmazonWidgets.js")
                                .arg(QLatin1String(market), QString::fromLatin1(market).toUpper());
        QCOMPARE(page.count(url), 1);
    }
    // Nothing of the configured hosts is left behind, and the default page
    // is the same text with the configured hosts.
    const PageHosts configured = PageHosts::configured();
    // An eBay host written straight into the page text, not taken from the hosts passed in, would
    // still be found here.
    QVERIFY(!page.contains(configured.ebayContentHost));
    // Putting the configured hosts back must give the default page to the letter, which shows that
    // the two pages differ in their hosts and in nothing else. The replacements run one after
    // another, each on the result of the one before.
    QString expected = page;
    expected.replace(QLatin1String("preview.test:9"), configured.previewHost)
        .replace(QLatin1String("ebay.test"), configured.ebayContentHost)
        .replace(QLatin1String("amazon-ca.test"), configured.amazonCaContentHost)
        .replace(QLatin1String("widgets-us.test"), configured.amazonWidgetHostUS)
        .replace(QLatin1String("widgets-gb.test"), configured.amazonWidgetHostGB)
        .replace(QLatin1String("widgets-de.test"), configured.amazonWidgetHostDE)
        .replace(QLatin1String("widgets-fr.test"), configured.amazonWidgetHostFR);
    QUENDLY_COMPARE_TEXT(composeBuilderPage(configured), expected);
}

// The size leaves out the prompt. The order column decides two things in the test, the shape a
// value must have and the sort that is checked: "label" means digits sorted by label, "value"
// means letters and digits sorted by value, and "own" means the Canadian shape with no sort check.
// A list that gains or loses an option needs its size changed here.
void TestComposer::categoryListsKeepTheirInvariants_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("order"); // "label", "value" or "own"

    const QString ebay = QStringLiteral("Select eBay category:-");
    const QString amazon = QStringLiteral("Select Amazon category:-");
    QTest::newRow("uscat") << "uscat" << 37 << ebay << "label";
    QTest::newRow("ukcat") << "ukcat" << 33 << ebay << "label";
    QTest::newRow("cacat") << "cacat" << 35 << ebay << "label";
    QTest::newRow("aucat") << "aucat" << 34 << ebay << "label";
    QTest::newRow("usamzcat") << "usamzcat" << 43 << amazon << "value";
    QTest::newRow("ukamzcat") << "ukamzcat" << 37 << amazon << "value";
    QTest::newRow("caamzcat") << "caamzcat" << 11 << amazon << "own";
    QTest::newRow("deamzcat") << "deamzcat" << 38 << amazon << "value";
    QTest::newRow("framzcat") << "framzcat" << 30 << amazon << "value";
}

void TestComposer::categoryListsKeepTheirInvariants()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QString, prompt);
    QFETCH(QString, order);

    const CategoryList *list = findCategoryList(name);
    // Stops the test for an unknown name before the pointer is used below.
    QVERIFY(list);
    QCOMPARE(list->prompt.value, QStringLiteral("select"));
    QCOMPARE(list->prompt.label, prompt);
    QCOMPARE(list->options.size(), size);

    // Starting with the prompt's value makes an option with the value "select" count as a
    // duplicate.
    QSet<QString> values{list->prompt.value};
    static const QRegularExpression ebayValue(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression indexValue(QStringLiteral("^[A-Za-z0-9]+$"));
    // Lower-case words joined by hyphens, then -ca and perhaps -fr: "kitchen-ca" and "books-ca-fr"
    // match, while "Books" does not.
    static const QRegularExpression canadaValue(QStringLiteral("^[a-z]+(-[a-z]+)*-ca(-fr)?$"));
    const QRegularExpression &valueShape = order == QLatin1String("label") ? ebayValue
                                           : order == QLatin1String("value") ? indexValue
                                                                             : canadaValue;
    for (int i = 0; i < list->options.size(); ++i) {
        const CategoryOption &option = list->options[i];
        QVERIFY2(!values.contains(option.value), qPrintable(option.value));
        values.insert(option.value);
        QVERIFY2(valueShape.match(option.value).hasMatch(), qPrintable(option.value));
        // Duplicates and shape have been checked by now, so a list in its own order skips nothing
        // but the sort. The first option has none before it to compare with.
        if (i == 0 || order == QLatin1String("own"))
            continue;
        const CategoryOption &before = list->options[i - 1];
        const QString &a = order == QLatin1String("label") ? before.label : before.value;
        const QString &b = order == QLatin1String("label") ? option.label : option.value;
        // Strictly less, so neighbours that are equal apart from case fail too. The comparison
        // goes by character code and not by the rules of a locale, so the result does not depend
        // on the machine's language.
        QVERIFY2(QString::compare(a, b, Qt::CaseInsensitive) < 0, qPrintable(a + QLatin1String(" / ") + b));
    }
}

void TestComposer::categoryListsDifferWhereMarketsDiffer()
{
    // The list must exist, as its pointer is used unchecked. Labels are read as UTF-8 because one
    // of them holds a "ç". A label that is not in the list gives an empty string, which the
    // isEmpty() checks below rely on.
    auto valueOf = [](const char *list, const char *label) {
        for (const CategoryOption &option : findCategoryList(QLatin1String(list))->options) {
            if (option.label == QString::fromUtf8(label))
                return option.value;
        }
        return QString();
    };
    // The same label can stand for different numbers, as Antiques does in uscat and ukcat, and the
    // same number can carry different labels: 6000 is eBay Motors in uscat but Automotive in
    // cacat. Values therefore cannot be carried over from one list to another.
    QCOMPARE(valueOf("uscat", "Antiques"), QStringLiteral("20081"));
    QCOMPARE(valueOf("ukcat", "Antiques"), QStringLiteral("353"));
    QCOMPARE(valueOf("aucat", "Antiques"), QStringLiteral("20081"));
    QCOMPARE(valueOf("ukcat", "Computing"), QStringLiteral("58058"));
    QCOMPARE(valueOf("uscat", "eBay Motors"), QStringLiteral("6000"));
    QCOMPARE(valueOf("cacat", "Automotive"), QStringLiteral("6000"));
    QCOMPARE(valueOf("aucat", "Gift Cards"), QStringLiteral("172009"));
    QCOMPARE(valueOf("aucat", "Lots More..."), QStringLiteral("99"));
    QCOMPARE(valueOf("caamzcat", "Livres en Français"), QStringLiteral("books-ca-fr"));
    QCOMPARE(valueOf("usamzcat", "MusicTracks"), QStringLiteral("MusicTracks"));
    QCOMPARE(valueOf("uscat", "Live Auctions"), QStringLiteral("2038"));
    QVERIFY(valueOf("cacat", "Live Auctions").isEmpty());
    QVERIFY(valueOf("caamzcat", "All").isEmpty());
    QVERIFY(valueOf("caamzcat", "Blended").isEmpty());

    // A value carries the same label in every Amazon list that holds it.
    QHash<QString, QString> labels;
    for (const char *name : {"usamzcat", "ukamzcat", "deamzcat", "framzcat"}) {
        for (const CategoryOption &option : findCategoryList(QLatin1String(name))->options) {
            // A value met for the first time falls back to its own label and passes; from then on
            // the stored label is what later lists are held to. The Canadian list is left out, as
            // its values have a shape of their own.
            QCOMPARE(labels.value(option.value, option.label), option.label);
            labels.insert(option.value, option.label);
        }
    }
}

void TestComposer::categoryOptionsAreWrittenForThePage()
{
    // This list has both an ampersand and an accented letter among its labels, so one list covers
    // both cases.
    const QStringList lines = categoryOptionLines(*findCategoryList(QStringLiteral("caamzcat")));
    QCOMPARE(lines.first(), QStringLiteral(R"(<option selected value="select">Select Amazon category:-</option>)"));
    // One match means that no option besides the prompt is preselected.
    QCOMPARE(lines.filter(QStringLiteral("selected")).size(), 1);
    // The ampersand must be written as an entity in the page, while the "ç" on the next line stays
    // the character itself.
    QVERIFY(lines.contains(QStringLiteral(R"(<option value="kitchen-ca">Home &amp; Garden</option>)")));
    QVERIFY(lines.contains(QStringLiteral("<option value=\"books-ca-fr\">Livres en Fran\u00e7ais</option>")));

    const QString page = composeBuilderPage(PageHosts::configured());
    // In the page the option line ends with the blank the composer adds; the lines from
    // categoryOptionLines() above have none.
    QVERIFY(page.contains(QStringLiteral(R"(<option value="64482">Sports Mem, Cards &amp; Fan Shop</option> )")));
}

// Runs with a core application alone, so these tests need no display.
QTEST_GUILESS_MAIN(TestComposer)
#include "tst_composer.moc"
