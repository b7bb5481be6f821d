// The input form as the user meets it on a fresh page: defaults, labels,
// category stacks, the lists' contents, and the button that must not submit.
#include "categories.h"
#include "pagefixture.h"
#include "webbrowser.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

using namespace quendly;

// Drives the input form in a live web page and checks what the page itself reports, mostly by
// running small scripts in it and comparing their results with literals or with the tables from
// categoryLists(). All tests share one page, made before the first test and deleted after the
// last, so script state and recorded alerts carry over from test to test. Qt Test runs the slots
// in declaration order. The button test therefore comes last: it changes the page's state and
// expects its own alert to be the only one recorded.
class TestForm : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this hook before it constructs the application object, so the engine setup
    // cannot move to initTestCase(), which runs after that.
    static void initMain() { prepareEngine(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void freshPageShowsDefaults();
    void labelsShowAsOneLine();
    void stackedSelectsCoverOneRectangle_data();
    void stackedSelectsCoverOneRectangle();
    void listsHoldTheTables();
    void generateButtonStaysOnThePage();

private:
    // Valid only between initTestCase() and cleanupTestCase(); the tests use it without a null
    // check.
    PageFixture *page = nullptr;
};

void TestForm::initTestCase()
{
    page = new PageFixture;
}

void TestForm::cleanupTestCase()
{
    delete page;
}

void TestForm::freshPageShowsDefaults()
{
    // What the user sees in each field: the chosen option's text, or the value.
    const QString shown = QStringLiteral(
        "(function(n){var f=document.getElementsByName(n)[0];"
        "return f.tagName=='SELECT' ? f.options[f.selectedIndex].text : f.value;})('%1')");
    // Keys are the fields' name attributes. For selects the text is the visible label, not the
    // option's value.
    const QList<QPair<QString, QString>> defaults = {
        {QStringLiteral("storetype"), QStringLiteral("Amazon Store")},
        {QStringLiteral("primarykey"), QStringLiteral("diamond necklace")},
        {QStringLiteral("country"), QStringLiteral("United States")},
        {QStringLiteral("ebaycamp"), QStringLiteral("5336826487")},
        {QStringLiteral("uscat"), QStringLiteral("Select eBay category:-")},
        {QStringLiteral("amazoncountry"), QStringLiteral("United States")},
        {QStringLiteral("amazonid"), QStringLiteral("zedovidizid00-20")},
        {QStringLiteral("usamzcat"), QStringLiteral("Select Amazon category:-")},
    };
    for (const auto &[name, text] : defaults)
        QCOMPARE(page->text(shown.arg(name)), text);
    // The value behind the label is checked apart: the store type shows "Amazon Store" but its
    // value is "amazon".
    QCOMPARE(page->text(QStringLiteral("document.myform.storetype.value")), QStringLiteral("amazon"));
    // Covers each category list, including those the table above leaves out because another list
    // of their stack is on show.
    for (const CategoryList &list : categoryLists())
        QCOMPARE(page->text(QStringLiteral("document.myform.%1.value").arg(list.name)), QStringLiteral("select"));
}

void TestForm::labelsShowAsOneLine()
{
    // A NodeList has no map() of its own, so the Array method is borrowed; the resulting array
    // comes back as a list.
    const QStringList labels = page->js(QStringLiteral(
        "Array.prototype.map.call(document.querySelectorAll('td[align=right]'), function(td){return td.innerText;})"))
                                   .toStringList();
    QCOMPARE(labels, (QStringList{QStringLiteral("Type of Store:"), QStringLiteral("Primary Keyword:"),
                                  QStringLiteral("Ebay Country:"), QStringLiteral("Ebay Campaign ID:"),
                                  QStringLiteral("Ebay Category:"), QStringLiteral("Amazon Country:"),
                                  QStringLiteral("Amazon Associate ID:"), QStringLiteral("Amazon Category:")}));
    // Each label takes one line of its cell.
    const QVariantList heights = page->js(QStringLiteral(
        "Array.prototype.map.call(document.querySelectorAll('td[align=right] b'), function(b){return b.getClientRects().length;})"))
                                     .toList();
    // An inline element has one client rectangle per line it occupies, so a label that wrapped
    // would give 2. innerText would not reveal such a wrap.
    for (const QVariant &rects : heights)
        QCOMPARE(rects.toInt(), 1);
    QCOMPARE(page->text(QStringLiteral("document.querySelector('td[align=left] font[face=Verdana]').innerText")),
             QStringLiteral("Note: If no suitable category found, try 'Blended' or 'All' category"));
    // innerText drops markup, so the italic parts of the note need a count of their own.
    QCOMPARE(page->js(QStringLiteral("document.querySelectorAll('td[align=left] font[face=Verdana] i').length")).toInt(), 2);
}

void TestForm::stackedSelectsCoverOneRectangle_data()
{
    QTest::addColumn<QStringList>("stack");
    QTest::newRow("eBay") << QStringList{"uscat", "ukcat", "cacat", "aucat"};
    QTest::newRow("Amazon") << QStringList{"usamzcat", "ukamzcat", "caamzcat", "deamzcat", "framzcat"};
}

void TestForm::stackedSelectsCoverOneRectangle()
{
    // The first name in each row is the reference that the rest of the stack is measured against.
    QFETCH(QStringList, stack);
    // Visibility does not move a select, so hidden ones are measured in place.
    const QString rect = QStringLiteral(
        "(function(){var r=document.getElementById('%1').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height].join(',');})()");
    const QString first = page->text(rect.arg(stack.first()));
    // The rectangle is joined as left,top,width,height, so index 2 is the width.
    QCOMPARE(first.split(QLatin1Char(',')).value(2), QStringLiteral("325"));
    for (const QString &name : stack)
        QCOMPARE(page->text(rect.arg(name)), first);
    // The select stands right after the cell's non-breaking space, inside its cell.
    const QVariantList cell = page->js(QStringLiteral(
        "(function(){var s=document.getElementById('%1'), c=s.closest('td').getBoundingClientRect(),"
        "r=s.getBoundingClientRect(); return [r.left - c.left, r.top - c.top];})()").arg(stack.first())).toList();
    // The left offset must be strictly positive because the space before the select takes up
    // width; a missing result converts to 0 and fails too.
    QVERIFY(cell.value(0).toDouble() > 0 && cell.value(0).toDouble() < 12);
    QVERIFY(cell.value(1).toDouble() >= 0 && cell.value(1).toDouble() < 8);
}

void TestForm::listsHoldTheTables()
{
    // The page shows each option's label with a single "&", in table order.
    for (const CategoryList &list : categoryLists()) {
        // defaultSelected reflects the selected attribute in the markup, not the current choice.
        const QVariantList options = page->js(QStringLiteral(
            "Array.prototype.map.call(document.getElementById('%1').options,"
            "function(o){return [o.value, o.text, o.defaultSelected];})").arg(list.name)).toList();
        // The extra entry is the prompt at index 0. This check also guards the indexing below,
        // since a failed QCOMPARE leaves the function.
        QCOMPARE(options.size(), list.options.size() + 1);
        QCOMPARE(options[0].toList(), (QVariantList{list.prompt.value, list.prompt.label, true}));
        // Table entry i sits at page index i + 1: with 3 entries the page has 4 options, and entry
        // 2 is compared with options[3].
        for (int i = 0; i < list.options.size(); ++i)
            QCOMPARE(options[i + 1].toList(), (QVariantList{list.options[i].value, list.options[i].label, false}));
    }
}

void TestForm::generateButtonStaysOnThePage()
{
    // The spy must exist before the click, or a load started by it could go uncounted.
    QSignalSpy navigations(page->browser()->page(), &QWebEnginePage::loadStarted);
    // A marker on window is lost when a new document loads, so finding it later shows that the
    // page was not replaced.
    page->js(QStringLiteral("window.stillHere = 'yes'"));
    page->click(QStringLiteral("input[name=B1]"));
    // generatecode ran: on the defaults it reports the Amazon category.
    QTRY_COMPARE(page->alerts, QStringList{QStringLiteral("Please select a valid Amazon Category!")});
    QCOMPARE(page->text(QStringLiteral("window.stillHere")), QStringLiteral("yes"));
    QCOMPARE(page->text(QStringLiteral("location.href")), QStringLiteral("about:blank"));
    // These checks follow the wait for the alert, so the click handler has already run when they
    // look for a navigation.
    QCOMPARE(navigations.size(), 0);
    QVERIFY(page->scriptErrors.isEmpty());
}

QTEST_MAIN(TestForm)
#include "tst_form.moc"
