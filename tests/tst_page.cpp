// The builder page in the real engine: how it is written and how it shows.
#include "pagefixture.h"
#include "storecode.h"
#include "webbrowser.h"

#include <QTest>

class TestPage : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareEngine(); }

private slots:
    void writtenPageIsInQuirksModeWithoutScrollBars();
    void codeWindowStandsWhereDrawn();
    void resultAndPreviewFieldsStartEmpty();
    void resultAreaKeepsItsScrollBar();
};

void TestPage::writtenPageIsInQuirksModeWithoutScrollBars()
{
    PageFixture page;
    QCOMPARE(page.text(QStringLiteral("document.compatMode")), QStringLiteral("BackCompat"));
    QCOMPARE(page.text(QStringLiteral("document.title")), QStringLiteral("Quendly"));
    QCOMPARE(page.text(QStringLiteral("location.href")), QStringLiteral("about:blank"));
    // On a page taller than the view a scroll bar takes room from the
    // viewport; without one the viewport spans the whole view.
    const QString makeTall = QStringLiteral("var tall = document.createElement('div'); tall.style.height = '2000px';"
                                            "document.body.appendChild(tall);");
    const QString scrollBarWidth = QStringLiteral("window.innerWidth - document.documentElement.clientWidth");
    page.js(makeTall);
    QVERIFY(page.js(QStringLiteral("document.documentElement.scrollHeight > window.innerHeight")).toBool());
    QCOMPARE(page.js(scrollBarWidth).toInt(), 0);

    PageFixture withScrollBars(quendly::PageHosts::configured(), true);
    withScrollBars.js(makeTall);
    QTRY_VERIFY(withScrollBars.js(scrollBarWidth).toInt() > 0);
    QVERIFY(page.scriptErrors.isEmpty());
}

void TestPage::codeWindowStandsWhereDrawn()
{
    PageFixture page;
    QCOMPARE(page.text(QStringLiteral("getComputedStyle(document.getElementById('codewindow')).visibility")),
             QStringLiteral("hidden"));
    page.js(QStringLiteral("document.getElementById('codewindow').style.visibility = 'visible'"));
    const QVariantList box = page.js(QStringLiteral(
        "(function(){var r=document.getElementById('codewindow').getBoundingClientRect();"
        "return [r.left, r.top, r.width];})()")).toList();
    QCOMPARE(box.value(0).toDouble(), 15.0);
    QCOMPARE(box.value(1).toDouble(), 80.0);
    // 600 pixels wide inside its 1-pixel border.
    QCOMPARE(box.value(2).toDouble(), 602.0);
}

void TestPage::resultAndPreviewFieldsStartEmpty()
{
    PageFixture page;
    QCOMPARE(page.text(QStringLiteral("document.myform.GeneratedCode.value")), QString());
    QCOMPARE(page.text(QStringLiteral("document.previewform.preview.value")), QString());
    QCOMPARE(page.text(QStringLiteral("typeof document.myform.preview")), QStringLiteral("undefined"));
    QCOMPARE(page.js(QStringLiteral("document.previewform.elements.length")).toInt(), 1);
    QCOMPARE(page.text(QStringLiteral("document.previewform.method")), QStringLiteral("post"));
    QCOMPARE(page.text(QStringLiteral("document.previewform.target")), QStringLiteral("_blank"));
    for (const char *holder : {"EbayCode", "AmazonCode", "AmazonCode2"})
        QVERIFY(page.text(QStringLiteral("document.myform.%1.value").arg(QLatin1String(holder))).startsWith(QLatin1String(" \n")));
}

void TestPage::resultAreaKeepsItsScrollBar()
{
    PageFixture page;
    Store store;
    store.type = QStringLiteral("ebayamazon");
    generate(page, store);
    QCOMPARE(page.alerts, QStringList());
    const QString area = QStringLiteral("document.myform.GeneratedCode");
    // More lines than its nine rows, and a vertical scroll bar beside them.
    QVERIFY(page.js(area + QStringLiteral(".scrollHeight > ") + area + QStringLiteral(".clientHeight")).toBool());
    QVERIFY(page.js(area + QStringLiteral(".offsetWidth - ") + area + QStringLiteral(".clientWidth")).toInt() > 10);
    // The keyboard takes it to its last line.
    page.js(area + QStringLiteral(".focus(); ") + area + QStringLiteral(".setSelectionRange(0, 0)"));
    QTest::keyClick(page.browser()->focusProxy(), Qt::Key_End, Qt::ControlModifier);
    // Its last line shows: what lies below is at most the area's padding,
    // which a caret's move leaves unscrolled.
    QTRY_VERIFY(page.js(area + QStringLiteral(".scrollTop > 0")).toBool());
    QTRY_VERIFY(page.js(QStringLiteral("(function (a) { return a.scrollHeight - a.scrollTop - a.clientHeight"
                                       " <= parseFloat(getComputedStyle(a).paddingBottom); })(%1)").arg(area))
                    .toBool());
    // The document itself still has none.
    QCOMPARE(page.js(QStringLiteral("window.innerWidth - document.documentElement.clientWidth")).toInt(), 0);
    QCOMPARE(page.js(QStringLiteral("window.innerHeight - document.documentElement.clientHeight")).toInt(), 0);
}

QTEST_MAIN(TestPage)
#include "tst_page.moc"
