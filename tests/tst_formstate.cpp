// The page keeping in step with the user: store type, country lists, the
// initial state, and the code window's Close, Copy and Preview.
#include "builderpage.h"
#include "formbody.h"
#include "pagefixture.h"
#include "standin.h"
#include "previewwindow.h"
#include "webbrowser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace quendly;

namespace {

const QStringList ebayFields = {"country", "ebaycamp", "uscat", "ukcat", "cacat", "aucat"};
const QStringList amazonFields = {"amazoncountry", "amazonid", "usamzcat", "ukamzcat", "caamzcat", "deamzcat", "framzcat"};
const QStringList ebayLists = {"uscat", "ukcat", "cacat", "aucat"};
const QStringList amazonLists = {"usamzcat", "ukamzcat", "caamzcat", "deamzcat", "framzcat"};

// Visibility and enabled state of every field, as "name:visible,enabled".
QStringList fieldStates(const PageFixture &page)
{
    return page.js(QStringLiteral(
        "['storetype','primarykey','B1','country','ebaycamp','uscat','ukcat','cacat','aucat','amazoncountry',"
        "'amazonid','usamzcat','ukamzcat','caamzcat','deamzcat','framzcat'].map(function(n){"
        "var f=document.getElementsByName(n)[0];"
        "return n+':'+(getComputedStyle(f).visibility=='visible'?'shown':'hidden')+','+(f.disabled?'off':'on');})"))
        .toStringList();
}

QStringList visibleOf(const PageFixture &page, const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names) {
        if (page.text(QStringLiteral("getComputedStyle(document.getElementById('%1')).visibility").arg(name))
            == QLatin1String("visible"))
            shown.append(name);
    }
    return shown;
}

QString codeWindow(const PageFixture &page)
{
    return page.text(QStringLiteral("getComputedStyle(document.getElementById('codewindow')).visibility"));
}

// A preview host that answers every post with a small page.
const QByteArray catcherAnswer =
    "<html><head><title>Store preview</title></head><body><p>preview answer</p></body></html>";

// One field of a form-encoded body.
QString decodedField(const QByteArray &body, const QByteArray &name)
{
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (pair.left(eq) == name) {
            QByteArray value = pair.mid(eq + 1);
            value.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        }
    }
    return QString();
}

QList<QByteArray> formFieldNames(const QByteArray &body)
{
    QList<QByteArray> names;
    for (const QByteArray &pair : body.split('&'))
        names.append(pair.left(pair.indexOf('=')));
    return names;
}

} // namespace

class TestFormState : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareEngine(); }

private slots:
    void freshPageStartsInItsInitialState();
    void storeTypeSwitchesFieldGroups_data();
    void storeTypeSwitchesFieldGroups();
    void countriesShowTheirList_data();
    void countriesShowTheirList();
    void listKeepsItsChoiceWhileHidden();
    void codeWindowHidesAndRestoresLists();
    void theCodeWindowIsModalWhileOpen();
    void keysBeforeTheFocusMovesReachNothingUnderTheWindow();
    void aKeyBeforeTheFocusIsBackActsFromGenerate();
    void theKeyboardComesIntoTheCodeAtItsStart();
    void copyPutsTheResultAreaOnTheClipboard();
    void previewPostsTokenFormToANewWindow();
};

void TestFormState::freshPageStartsInItsInitialState()
{
    PageFixture page;
    QCOMPARE(fieldStates(page), (QStringList{
        "storetype:shown,on", "primarykey:shown,on", "B1:shown,on",
        "country:shown,off", "ebaycamp:shown,off", "uscat:shown,off", "ukcat:hidden,off", "cacat:hidden,off",
        "aucat:hidden,off", "amazoncountry:shown,on", "amazonid:shown,on", "usamzcat:shown,on",
        "ukamzcat:hidden,on", "caamzcat:hidden,on", "deamzcat:hidden,on", "framzcat:hidden,on"}));
    QCOMPARE(codeWindow(page), QStringLiteral("hidden"));
    QVERIFY(page.scriptErrors.isEmpty());
}

void TestFormState::storeTypeSwitchesFieldGroups_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("ebayOn");
    QTest::addColumn<bool>("amazonOn");
    QTest::newRow("ebay") << "ebay" << true << false;
    QTest::newRow("ebayamazon") << "ebayamazon" << true << true;
    QTest::newRow("amazonebay") << "amazonebay" << true << true;
    QTest::newRow("back to amazon") << "amazon" << false << true;
}

void TestFormState::storeTypeSwitchesFieldGroups()
{
    QFETCH(QString, type);
    QFETCH(bool, ebayOn);
    QFETCH(bool, amazonOn);
    PageFixture page;
    const QStringList before = fieldStates(page);
    // Keyboard on the store type; "amazon" is reached from "amazonebay".
    page.choose(QStringLiteral("storetype"), type == QLatin1String("amazon") ? QStringLiteral("amazonebay") : type);
    if (type == QLatin1String("amazon"))
        page.choose(QStringLiteral("storetype"), type);
    QTRY_COMPARE(page.text(QStringLiteral("SelectedStore")), type);

    const QStringList after = fieldStates(page);
    for (int i = 0; i < after.size(); ++i) {
        const QString name = after[i].section(QLatin1Char(':'), 0, 0);
        const bool on = ebayFields.contains(name) ? ebayOn : amazonFields.contains(name) ? amazonOn : true;
        // Only the enabled state moves; what is shown stays shown.
        QCOMPARE(after[i], before[i].section(QLatin1Char(','), 0, 0) + (on ? QStringLiteral(",on") : QStringLiteral(",off")));
    }
}

void TestFormState::countriesShowTheirList_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("list");
    QTest::newRow("eBay UK") << "country" << "UK" << "ukcat";
    QTest::newRow("eBay CA") << "country" << "CA" << "cacat";
    QTest::newRow("eBay AU") << "country" << "AU" << "aucat";
    QTest::newRow("eBay FR") << "country" << "FR" << "ukcat";
    QTest::newRow("eBay DE") << "country" << "DE" << "ukcat";
    QTest::newRow("Amazon GB") << "amazoncountry" << "GB" << "ukamzcat";
    QTest::newRow("Amazon CA") << "amazoncountry" << "CA" << "caamzcat";
    QTest::newRow("Amazon DE") << "amazoncountry" << "DE" << "deamzcat";
    QTest::newRow("Amazon FR") << "amazoncountry" << "FR" << "framzcat";
}

void TestFormState::countriesShowTheirList()
{
    QFETCH(QString, select);
    QFETCH(QString, country);
    QFETCH(QString, list);
    PageFixture page;
    page.select(QStringLiteral("storetype"), QStringLiteral("ebayamazon"));
    page.choose(select, country);
    const QStringList &stack = select == QLatin1String("country") ? ebayLists : amazonLists;
    const QStringList &other = select == QLatin1String("country") ? amazonLists : ebayLists;
    QTRY_COMPARE(visibleOf(page, stack), QStringList{list});
    QCOMPARE(visibleOf(page, other).size(), 1);
    // A change of country is not a generation: the globals Close reads stay unset.
    QCOMPARE(page.text(QStringLiteral("typeof MyCountry + typeof AmazonCountry")), QStringLiteral("undefinedundefined"));
}

void TestFormState::listKeepsItsChoiceWhileHidden()
{
    PageFixture page;
    page.select(QStringLiteral("storetype"), QStringLiteral("ebay"));
    page.choose(QStringLiteral("uscat"), QStringLiteral("267"));
    page.choose(QStringLiteral("country"), QStringLiteral("CA"));
    QTRY_COMPARE(visibleOf(page, ebayLists), QStringList{"cacat"});
    page.choose(QStringLiteral("country"), QStringLiteral("US"));
    QTRY_COMPARE(visibleOf(page, ebayLists), QStringList{"uscat"});
    QCOMPARE(page.text(QStringLiteral("document.myform.uscat.options[document.myform.uscat.selectedIndex].text")),
             QStringLiteral("Books"));
    QCOMPARE(page.text(QStringLiteral("document.myform.cacat.value")), QStringLiteral("select"));

    // UK, FR and DE share one list, whose choice stays as they switch.
    page.choose(QStringLiteral("country"), QStringLiteral("UK"));
    page.choose(QStringLiteral("ukcat"), QStringLiteral("58058"));
    page.choose(QStringLiteral("country"), QStringLiteral("FR"));
    page.choose(QStringLiteral("country"), QStringLiteral("DE"));
    QTRY_COMPARE(visibleOf(page, ebayLists), QStringList{"ukcat"});
    QCOMPARE(page.text(QStringLiteral("document.myform.ukcat.value")), QStringLiteral("58058"));
}

void TestFormState::codeWindowHidesAndRestoresLists()
{
    PageFixture page;
    page.select(QStringLiteral("storetype"), QStringLiteral("amazonebay"));
    page.select(QStringLiteral("country"), QStringLiteral("AU"));
    page.select(QStringLiteral("aucat"), QStringLiteral("281"));
    page.select(QStringLiteral("amazoncountry"), QStringLiteral("DE"));
    page.select(QStringLiteral("deamzcat"), QStringLiteral("Watches"));
    page.generate();
    QCOMPARE(page.alerts, QStringList());
    QCOMPARE(codeWindow(page), QStringLiteral("visible"));
    QCOMPARE(visibleOf(page, ebayLists + amazonLists + QStringList{"country", "amazoncountry"}), QStringList());
    // A change of store type while the window is open touches only enabled states.
    page.select(QStringLiteral("storetype"), QStringLiteral("ebay"));
    QCOMPARE(visibleOf(page, ebayLists + amazonLists + QStringList{"country", "amazoncountry"}), QStringList());

    page.click(QStringLiteral("input[name=CB]"));
    QTRY_COMPARE(codeWindow(page), QStringLiteral("hidden"));
    QCOMPARE(visibleOf(page, ebayLists + amazonLists + QStringList{"country", "amazoncountry"}),
             (QStringList{"aucat", "deamzcat", "country", "amazoncountry"}));
    QCOMPARE(page.text(QStringLiteral("document.myform.GeneratedCode.value")).isEmpty(), false);
    QVERIFY(page.scriptErrors.isEmpty());
}

void TestFormState::theCodeWindowIsModalWhileOpen()
{
    PageFixture page;
    page.select(QStringLiteral("usamzcat"), QStringLiteral("Jewelry"));
    page.generate();
    QCOMPARE(codeWindow(page), QStringLiteral("visible"));
    const QString focused = QStringLiteral("document.activeElement.name");
    QTRY_COMPARE(page.text(focused), QStringLiteral("GeneratedCode"));
    const QString tryFocus = QStringLiteral("(function (e) { e.focus(); return document.activeElement === e; })"
                                            "(document.%1)");
    // Nothing under the window takes the keyboard from script, a list the
    // page shows while the window is open included.
    page.js(QStringLiteral("document.getElementById('ukamzcat').style.visibility = 'visible'"));
    for (const char *field : {"myform.B1", "myform.amazonid", "myform.primarykey", "myform.storetype",
                              "getElementById('ukamzcat')"})
        QVERIFY2(!page.js(tryFocus.arg(QLatin1String(field))).toBool(), field);
    QCOMPARE(page.text(focused), QStringLiteral("GeneratedCode"));
    // Nor from Tab: from the code the keyboard goes through the window's
    // controls and out of the page, and Shift+Tab from the code leaves the
    // page at once.
    QStringList visited;
    for (int press = 0; press < 12 && page.js(QStringLiteral("document.hasFocus()")).toBool(); ++press) {
        const QString before = page.text(focused);
        QTest::keyClick(page.browser()->focusProxy(), Qt::Key_Tab);
        QTRY_VERIFY(page.text(focused) != before || !page.js(QStringLiteral("document.hasFocus()")).toBool());
        if (page.js(QStringLiteral("document.hasFocus()")).toBool())
            visited.append(page.text(QStringLiteral("document.getElementById('codewindow').contains(document.activeElement)"
                                                    " ? 'in' : document.activeElement.name")));
    }
    QVERIFY2(!page.js(QStringLiteral("document.hasFocus()")).toBool(), "Tab did not leave the page");
    QVERIFY2(!visited.isEmpty() && visited.count(QStringLiteral("in")) == visited.size(), qPrintable(visited.join(u' ')));
    page.js(QStringLiteral("document.myform.GeneratedCode.focus()"));
    QTest::keyClick(page.browser()->focusProxy(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(!page.js(QStringLiteral("document.hasFocus()")).toBool());
    QCOMPARE(page.text(QStringLiteral("document.activeElement.tagName")), QStringLiteral("BODY"));

    // Nor the mouse: a press on what shows beside the window reaches none of
    // the page's own, and leaves the keyboard in the window.
    page.js(QStringLiteral("document.myform.GeneratedCode.focus();"
                           "window.pressedOn = [];"
                           "document.addEventListener('mousedown', function (e) {"
                           "  pressedOn.push(e.target.name || e.target.tagName); }, true)"));
    for (const char *control : {"select[name=storetype]", "input[name=primarykey]"})
        page.click(QLatin1String(control));
    QTRY_COMPARE(page.js(QStringLiteral("pressedOn")).toStringList(), (QStringList{"DIV", "DIV"}));
    QCOMPARE(page.text(focused), QStringLiteral("GeneratedCode"));

    // Nor a reader: whatever shows under the window is hidden from it.
    const QString outside = QStringLiteral(
        "Array.prototype.filter.call(document.querySelectorAll('body *'), function (e) {"
        "  var cw = document.getElementById('codewindow');"
        "  return !cw.contains(e) && !e.contains(cw) && e.getClientRects().length"
        "      && getComputedStyle(e).visibility !== 'hidden' && !e.closest('[aria-hidden=true]')"
        "      && !/^(SCRIPT|STYLE)$/.test(e.tagName);"
        "}).map(function (e) { return e.tagName + ' ' + (e.name || e.id || e.textContent.trim().slice(0, 20)); })");
    QCOMPARE(page.js(outside).toStringList(), QStringList());
    page.js(QStringLiteral("document.getElementById('ukamzcat').style.visibility = 'hidden'"));

    // Closed, the page is the user's again.
    page.click(QStringLiteral("input[name=CB]"));
    QTRY_COMPARE(codeWindow(page), QStringLiteral("hidden"));
    QTRY_COMPARE(page.text(focused), QStringLiteral("B1"));
    // Readers have it back too: only what the page hides stays hidden.
    QCOMPARE(page.js(QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('[inert], [aria-hidden=true]'),"
                                    " function (e) { return e.getClientRects().length"
                                    " && getComputedStyle(e).visibility !== 'hidden'; }).length"))
                 .toInt(),
             0);
    QVERIFY(page.js(tryFocus.arg(QStringLiteral("myform.amazonid"))).toBool());
    page.js(QStringLiteral("pressedOn = []"));
    page.click(QStringLiteral("input[name=primarykey]"));
    QTRY_COMPARE(page.js(QStringLiteral("pressedOn")).toStringList(), QStringList{"primarykey"});
    QTRY_COMPARE(page.text(focused), QStringLiteral("primarykey"));
}

void TestFormState::keysBeforeTheFocusMovesReachNothingUnderTheWindow()
{
    // Return held down on "Generate HTML Code": the keyboard moves into the
    // window only once it has been drawn, and the keys that come before
    // reach nothing under it.
    PageFixture page;
    page.select(QStringLiteral("usamzcat"), QStringLiteral("Jewelry"));
    page.js(QStringLiteral("window.presses = 0;"
                           "document.myform.B1.addEventListener('click', function () { presses++; });"
                           "document.myform.B1.focus()"));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(page.browser()->focusProxy(), Qt::Key_Return);
    QTRY_COMPARE(page.text(QStringLiteral("document.activeElement.name")), QStringLiteral("GeneratedCode"));
    QCOMPARE(codeWindow(page), QStringLiteral("visible"));
    QCOMPARE(page.js(QStringLiteral("presses")).toInt(), 1);
    QVERIFY(page.alerts.isEmpty());
}

void TestFormState::aKeyBeforeTheFocusIsBackActsFromGenerate()
{
    // The keyboard goes back to "Generate HTML Code" once the closed window
    // has been drawn; a key pressed before then acts from there: Escape and
    // Return at once close the window and press Generate again, where the
    // Return would otherwise go to the closed window's code.
    PageFixture page;
    page.select(QStringLiteral("usamzcat"), QStringLiteral("Jewelry"));
    page.js(QStringLiteral("window.presses = 0;"
                           "document.myform.B1.addEventListener('click', function () { presses++; });"));
    page.generate();
    const QString focused = QStringLiteral("document.activeElement.name");
    QTRY_COMPARE(page.text(focused), QStringLiteral("GeneratedCode"));
    QTest::keyClick(page.browser()->focusProxy(), Qt::Key_Escape);
    QTest::keyClick(page.browser()->focusProxy(), Qt::Key_Return);
    QTRY_COMPARE(page.js(QStringLiteral("presses")).toInt(), 2);
    QCOMPARE(codeWindow(page), QStringLiteral("visible"));
    QTRY_COMPARE(page.text(focused), QStringLiteral("GeneratedCode"));
    QVERIFY(page.alerts.isEmpty());
}

void TestFormState::theKeyboardComesIntoTheCodeAtItsStart()
{
    // A code of more lines than the window shows: the keyboard comes in at
    // its first line, which the window was drawn showing, also when the
    // user left the last code at its end.
    PageFixture page;
    page.select(QStringLiteral("usamzcat"), QStringLiteral("Jewelry"));
    const QString code = QStringLiteral("document.myform.GeneratedCode");
    const QString where = QStringLiteral("[document.activeElement.name, %1.selectionStart, %1.selectionEnd, %1.scrollTop]").arg(code);
    for (int opening = 0; opening < 2; ++opening) {
        page.generate();
        QTRY_COMPARE(page.text(QStringLiteral("document.activeElement.name")), QStringLiteral("GeneratedCode"));
        QVERIFY(page.js(code + QStringLiteral(".scrollHeight > 2 * ") + code + QStringLiteral(".clientHeight")).toBool());
        QCOMPARE(page.js(where).toList(), (QVariantList{QStringLiteral("GeneratedCode"), 0, 0, 0}));
        QTest::keyClick(page.browser()->focusProxy(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(page.js(code + QStringLiteral(".scrollTop > 0")).toBool());
        page.click(QStringLiteral("input[name=CB]"));
        QTRY_COMPARE(codeWindow(page), QStringLiteral("hidden"));
    }
}

void TestFormState::copyPutsTheResultAreaOnTheClipboard()
{
    PageFixture page;
    page.select(QStringLiteral("usamzcat"), QStringLiteral("Books"));
    const Generated result = page.generate();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // An edit the user types after generating is part of what is copied.
    // Generating put the focus into the code already: taken away first, its
    // return proves that the click has landed, caret and all.
    page.js(QStringLiteral("document.activeElement.blur()"));
    QCOMPARE(page.text(QStringLiteral("document.activeElement.tagName")), QStringLiteral("BODY"));
    page.click(QStringLiteral("textarea[name=GeneratedCode]"));
    QTRY_COMPARE(page.text(QStringLiteral("document.activeElement.name")), QStringLiteral("GeneratedCode"));
    page.js(QStringLiteral("var a=document.myform.GeneratedCode; a.setSelectionRange(a.value.length, a.value.length)"));
    page.type(QStringLiteral("<!-- mine -->"));
    QTRY_VERIFY(page.text(QStringLiteral("document.myform.GeneratedCode.value")).endsWith(QLatin1String("<!-- mine -->")));
    const QString edited = result.code + QStringLiteral("<!-- mine -->");

    page.click(QStringLiteral("input[name=SCB]"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), edited);
    QCOMPARE(page.alerts, QStringList());
    QCOMPARE(page.js(QStringLiteral("[document.myform.GeneratedCode.selectionStart, document.myform.GeneratedCode.selectionEnd]")).toList(),
             (QVariantList{0, edited.size()}));
    QCOMPARE(codeWindow(page), QStringLiteral("visible"));
}

void TestFormState::previewPostsTokenFormToANewWindow()
{
    StandIn server(catcherAnswer);
    PageHosts hosts = PageHosts::configured();
    hosts.previewHost = server.host();
    PageFixture page(hosts);
    page.select(QStringLiteral("storetype"), QStringLiteral("ebayamazon"));
    page.select(QStringLiteral("uscat"), QStringLiteral("281"));
    page.select(QStringLiteral("usamzcat"), QStringLiteral("Jewelry"));
    const Generated result = page.generate();
    page.setValue(QStringLiteral("GeneratedCode"), QStringLiteral("edited away"));

    // The program routes the request; here it goes straight to the catcher,
    // posted as the program posts to a preview host elsewhere.
    std::unique_ptr<PreviewWindow> window;
    connect(page.browser()->builderPage(), &BuilderPage::previewRequested, this,
            [&](const QUrl &action, const QString &code) {
                window = std::make_unique<PreviewWindow>();
                window->post(action, previewFormBody(code));
                window->show();
            });
    page.click(QStringLiteral("input[name=PB]"));
    QTRY_COMPARE(server.requests().size(), 1);
    const StandIn::Request request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/preview.php"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(formFieldNames(request.body), QList<QByteArray>{"preview"});
    // Form encoding sends a text area's line breaks as CR LF.
    QCOMPARE(decodedField(request.body, "preview").replace(QLatin1String("\r\n"), QLatin1String("\n")), result.preview);
    QVERIFY(result.preview.contains(QLatin1String("-LllL--ScpT-")));

    // The answer shows in a window of its own; the builder page stays as it was.
    QTRY_VERIFY(window);
    QWebEngineView *view = window->view();
    QVERIFY(view->window() != page.window());
    QTRY_COMPARE(view->title(), QStringLiteral("Store preview"));
    QVERIFY(view->window()->isVisible());
    QCOMPARE(page.text(QStringLiteral("location.href")), QStringLiteral("about:blank"));
    QCOMPARE(codeWindow(page), QStringLiteral("visible"));
    QCOMPARE(page.text(QStringLiteral("document.myform.GeneratedCode.value")), QStringLiteral("edited away"));
    QCOMPARE(page.text(QStringLiteral("document.previewform.preview.value")), result.preview);

    // The program encodes the form as the engine would have posted it,
    // whatever the field holds.
    const QStringList values = {
        QStringLiteral("a b+c&d=e%f"), QStringLiteral("one\ntwo\r\nthree\rfour"),
        QStringLiteral("*-._~!'()/?#[]@$,;:"), QStringLiteral("Fran\u00e7ais \U0001F600 \u20ac"),
        QString(), QStringLiteral("<script src=\"x\"></script>\t"),
    };
    for (const QString &value : values) {
        page.js(QStringLiteral("document.previewform.preview.value = %1").arg(jsString(value)));
        const QString engine = page.text(QStringLiteral(
            "var b = new URLSearchParams(); new FormData(document.previewform).forEach(function (v, n) {"
            " b.append(n, String(v).replace(/\\r\\n|\\r|\\n/g, '\\r\\n')); }); b.toString()"));
        QCOMPARE(QString::fromLatin1(previewFormBody(value)), engine);
    }
}

QTEST_MAIN(TestFormState)
#include "tst_formstate.moc"
