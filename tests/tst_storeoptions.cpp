// What a store carries besides its widgets when the user asks for it: under
// each widget a plain link to the programme's search results with the user's
// own IDs, in the formats the programmes document, and above them the
// disclosure; the widgets' code itself unchanged, and the preview carrying
// the same. And where the user meets them: the code window's options,
// remembered, and "Save as web page…", written whole or not at all.
#include "builderpage.h"
#include "mainwindow.h"
#include "pagefixture.h"
#include "programfixture.h"
#include "storecode.h"
#include "storefile.h"
#include "tokens.h"
#include "webbrowser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quendly;

// Checks the optional links and disclosure, first on the builder page alone and then in the whole
// program. On the page, a Store is generated with the options off as a baseline, the options are
// switched, and readExtras takes the new code apart for comparison. In the program, clicks and
// keys go to the web view, a callback stands in for the file dialog, and the results are read from
// the notice, the settings file and the disk. Store is declared a metatype so that test rows can
// carry it.
Q_DECLARE_METATYPE(Store)

namespace {

// The extras as a browser reads them from store code: each link with its
// address taken apart, the disclosure's text, and what the body holds in
// order (the widgets by their resources, the extras by kind).
const char extrasReader[] = R"JS(
(function (code) {
    var doc = new DOMParser().parseFromString(code, 'text/html');
    var out = {links: [], disclosure: null, order: []};
    doc.querySelectorAll('[data-store-links] a').forEach(function (a) {
        var u = new URL(a.getAttribute('href'));
        out.links.push({widget: a.parentNode.getAttribute('data-store-links'), origin: u.origin, path: u.pathname,
                        params: Array.from(u.searchParams.entries()).map(function (e) { return e[0] + '=' + e[1]; }),
                        rel: a.getAttribute('rel'), target: a.getAttribute('target'), text: a.textContent});
    });
    var d = doc.querySelector('[data-store-disclosure]');
    out.disclosure = d ? d.textContent : null;
    var last = function () { return out.order[out.order.length - 1]; };
    Array.prototype.forEach.call(doc.body.children, function (e) {
        var kind = e.hasAttribute('data-store-links') ? 'links-' + e.getAttribute('data-store-links')
                 : e.hasAttribute('data-store-disclosure') ? 'disclosure'
                 : e.tagName === 'IFRAME' || /amzn_wdgt|AmazonWidgets/.test(e.text + (e.src || '')) ? 'amazon'
                 : e.tagName === 'SCRIPT' ? 'ebay' : e.tagName;
        if (kind !== last())
            out.order.push(kind);
    });
    return out;
})
)JS";

// Runs the reader in the page, so the browser's own HTML and URL parsers do the work; a document
// made by DOMParser does not run its scripts. The result travels as JSON because text() gives back
// a string. In "order", neighbours of the same kind count once, so a widget made of several
// elements appears as one entry.
QJsonObject readExtras(const PageFixture &page, const QString &code)
{
    const QString json = page.text(QStringLiteral("JSON.stringify(") + QString::fromLatin1(extrasReader)
                                   + QLatin1Char('(') + jsString(code) + QStringLiteral("))"));
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Store code less the extras' lines: what the widgets' code was.
QString withoutExtras(QString code)
{
    // MultilineOption lets ^ match at the start of each line, not just of the text. The newline is
    // removed with the line, so what remains can equal the plain code to the byte.
    static const QRegularExpression extras(QStringLiteral("^<p data-store-[^\n]*\n"),
                                           QRegularExpression::MultilineOption);
    return code.remove(extras);
}

// Gives the value as a string, the way an INI file holds it, so a switched-on option reads "true".
QString settingsValue(const QString &file, const QString &key)
{
    return QSettings(file, QSettings::IniFormat).value(key).toString();
}

} // namespace

class TestStoreOptions : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before the application is constructed.
    static void initMain() { prepareEngine(); }

private slots:
    void linksAndDisclosure_data();
    void linksAndDisclosure();
    void suggestedFileNames_data();
    void suggestedFileNames();
    void optionsAreRememberedAndSaveWritesTheCode();
    void aFailedSaveLosesNothing_data();
    void aFailedSaveLosesNothing();
};

void TestStoreOptions::linksAndDisclosure_data()
{
    QTest::addColumn<Store>("store");
    // Every store type, every eBay country and every marketplace.
    const StorePlace places[] = {
        {"US", "uscat", "281", "US", "usamzcat", "Books"},      {"UK", "ukcat", "353", "GB", "ukamzcat", "ForeignBooks"},
        {"DE", "ukcat", "353", "DE", "deamzcat", "Magazines"}, {"FR", "ukcat", "58058", "FR", "framzcat", "KindleStore"},
        {"CA", "cacat", "6000", "CA", "caamzcat", "dvd-ca"},   {"AU", "aucat", "172009", "US", "usamzcat", "Jewelry"},
    };
    // Four types in six places make 24 rows. A type with one widget still gets values for the
    // other programme, which must not show up in its code.
    for (const char *type : {"ebay", "amazon", "ebayamazon", "amazonebay"}) {
        for (const auto &p : places) {
            QTest::addRow("%s eBay %s Amazon %s", type, p.country, p.market) << storeIn(type, p);
        }
    }
    // Values that markup, a query or the preview's tokens could take apart.
    const struct { const char *name; QString keyword, campId, associateId; } values[] = {
        {"ampersand and equals", QStringLiteral("Tom & Jerry=1"), QStringLiteral("12345&x=1"), QStringLiteral("a&tag=b-20")},
        {"quotes and brackets", QStringLiteral("say \"hi\" <b>'now'</b>"), QStringLiteral("\"><x y='"),
         QStringLiteral("</a><p>-20")},
        {"non-ASCII", QStringLiteral("Grüße, Öl & çà \U0001F381"), QStringLiteral("5336826487"), QStringLiteral("ünï-21")},
        {"escape tokens", QStringLiteral("-SssS-x-LllL-y-ScpT-z-GggG-"), QStringLiteral("-DddD-12345"),
         QStringLiteral("tail-LllL")},
        {"plus, percent, hash", QStringLiteral("1+1=2 100% #1 a/b?c"), QStringLiteral("%41%2B+ 1"), QStringLiteral("x#y?z")},
        {"replacement patterns", QStringLiteral("$&-KEY-$& $$ $` $'"), QStringLiteral("$&$$1"), QStringLiteral("$'-AMZID-")},
        {"lone surrogate", QStringLiteral("ring ") + QChar(0xD800) + QStringLiteral(" box"), QStringLiteral("12345"),
         QStringLiteral("abc") + QChar(0xDC00) + QStringLiteral("-20")},
    };
    // Seven sets of values on two marketplaces make 14 rows. In the "replacement patterns" row, $&
    // and $' have a meaning in the replacement text of JavaScript's replace: passed there as they
    // are, they would put in the matched text or what follows it instead of the value.
    for (const auto &v : values) {
        for (const char *market : {"US", "CA"}) {
            Store store;
            store.type = QStringLiteral("ebayamazon");
            store.keyword = v.keyword;
            store.campId = v.campId;
            store.associateId = v.associateId;
            // The US rows keep what a fresh Store holds. For CA the marketplace, its list and the
            // category change together, because dvd-ca is a category of caamzcat.
            if (QLatin1String(market) == QLatin1String("CA")) {
                store.market = QStringLiteral("CA");
                store.amazonList = QStringLiteral("caamzcat");
                store.amazonCategory = QStringLiteral("dvd-ca");
            }
            QTest::addRow("%s, Amazon %s", v.name, market) << store;
        }
    }
}

void TestStoreOptions::linksAndDisclosure()
{
    QFETCH(Store, store);
    PageFixture page;
    // The baseline for the rest of the test: the code with the options off, which must come back
    // exactly at the end.
    const Generated plain = generate(page, store);
    QVERIFY2(!plain.code.isEmpty(), qPrintable(page.alerts.join(QLatin1Char('\n'))));
    QVERIFY(!plain.code.contains(QLatin1String("data-store-")));

    // Turned on while the code window is open, the code changes there.
    page.browser()->builderPage()->setStoreOptions({true, true});
    // The page takes the change in its own time, so this waits for it. The preview is then read
    // without another wait, so the page has to update both fields together.
    QTRY_VERIFY(page.text(QStringLiteral("document.myform.GeneratedCode.value")).contains(QLatin1String("data-store-")));
    const QString code = page.text(QStringLiteral("document.myform.GeneratedCode.value"));
    const QString preview = page.text(QStringLiteral("document.previewform.preview.value"));
    // The widgets' code is as it was, to the byte.
    QCOMPARE(textDifference(withoutExtras(code), plain.code), QString());

    const bool ebayFirst = store.type.startsWith(QLatin1String("ebay"));
    QStringList widgets;
    if (store.type.contains(QLatin1String("ebay")))
        widgets << QStringLiteral("ebay");
    // The place of the insert gives the order. For "ebayamazon" the list already holds ebay, so
    // amazon goes in at 1, after it; for "amazonebay" it goes in at 0, before it. With "amazon"
    // alone the list is empty and 0 is its end.
    if (store.type.contains(QLatin1String("amazon")))
        widgets.insert(ebayFirst ? widgets.size() : 0, QStringLiteral("amazon"));

    const QJsonObject read = readExtras(page, code);
    // The disclosure comes first and each widget is followed by its own link. For "amazonebay"
    // that is disclosure, amazon, links-amazon, ebay, links-ebay, with Amazon's sentence ahead of
    // eBay's in the disclosure.
    QStringList order{QStringLiteral("disclosure")}, said;
    for (const QString &widget : widgets) {
        order << widget << QStringLiteral("links-") + widget;
        said << (widget == QLatin1String("ebay") ? ebayDisclosure : amazonDisclosure);
    }
    QCOMPARE(read.value(QLatin1String("order")).toVariant().toStringList(), order);
    QCOMPARE(read.value(QLatin1String("disclosure")).toString(), said.join(QLatin1Char(' ')));

    const QJsonArray links = read.value(QLatin1String("links")).toArray();
    // The loop below uses one index for both lists, so their sizes must agree first.
    QCOMPARE(links.size(), widgets.size());
    // The row with a lone surrogate has a keyword that no UTF-8 text can hold, so the link's
    // wording is compared with the form that can be sent.
    const QString keyword = sendableValue(store.keyword);
    for (qsizetype i = 0; i < links.size(); ++i) {
        const QJsonObject link = links[i].toObject();
        const bool ebay = widgets[i] == QLatin1String("ebay");
        QCOMPARE(link.value(QLatin1String("widget")).toString(), widgets[i]);
        const StoreLink expected = expectedLink(store, widgets[i]);
        QCOMPARE(link.value(QLatin1String("origin")).toString(), expected.origin);
        QCOMPARE(link.value(QLatin1String("path")).toString(), expected.path);
        // The parameters come back decoded from the URL parser. An associate ID of "a&tag=b-20"
        // must therefore arrive as one value; if its ampersand were not escaped, it would show
        // here as a second parameter.
        const QStringList params = expected.params;
        QCOMPARE(link.value(QLatin1String("params")).toVariant().toStringList(), params);
        // The link opens in a new tab, and noopener keeps the page there from reaching the store's
        // window; sponsored marks a paid link for search engines.
        QCOMPARE(link.value(QLatin1String("rel")).toString(), QStringLiteral("sponsored noopener"));
        QCOMPARE(link.value(QLatin1String("target")).toString(), QStringLiteral("_blank"));
        QCOMPARE(link.value(QLatin1String("text")).toString(),
                 QStringLiteral("Shop %1 on %2").arg(keyword, ebay ? QStringLiteral("eBay") : QStringLiteral("Amazon")));
    }

    // The preview renders the same extras in the same places.
    const QString previewBody = QStringLiteral("<html><body>") + storeCodeFromPreview(preview)
                                + QStringLiteral("</body></html>");
    // The preview holds the store in an escaped form, so it is turned back into code and put in a
    // body before reading. Comparing with the result already checked above covers each link, the
    // disclosure and the order at once.
    QCOMPARE(readExtras(page, previewBody), read);

    // And turned off, the code is the widgets' alone again.
    page.browser()->builderPage()->setStoreOptions({false, false});
    // Waits for the entire text and not just for the extras to go, so a stray newline left behind
    // would fail.
    QTRY_COMPARE(page.text(QStringLiteral("document.myform.GeneratedCode.value")), plain.code);
    QCOMPARE(page.text(QStringLiteral("document.previewform.preview.value")), plain.preview);
    // Checked last, so it covers both switches of the options as well as the first generation.
    QCOMPARE(page.scriptErrors, QStringList());
}

void TestStoreOptions::suggestedFileNames_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("name");
    QTest::newRow("words") << "diamond necklace" << "diamond-necklace.html";
    // Each run of other characters becomes one hyphen and none stays at the ends, so the
    // apostrophe gives "men-s" and " & " a single hyphen.
    QTest::newRow("capitals and punctuation") << "  Men's Watches & Rings!! " << "men-s-watches-rings.html";
    QTest::newRow("non-ASCII letters") << "Grüße aus Köln" << "grüße-aus-köln.html";
    // With dots and slashes gone, a keyword cannot lead the suggested name out of the chosen
    // folder.
    QTest::newRow("a path") << "../../etc/passwd" << "etc-passwd.html";
    QTest::newRow("nothing to name it by") << "$$$ ???" << "store.html";
    // Of 300 letters 80 are kept, and the ending is added after the cut, so it is never lost.
    QTest::newRow("long") << QString(300, QLatin1Char('a')) << QString(80, QLatin1Char('a')) + QStringLiteral(".html");
}

void TestStoreOptions::suggestedFileNames()
{
    QFETCH(QString, keyword);
    QFETCH(QString, name);
    QCOMPARE(storeFileName(keyword), name);
}

void TestStoreOptions::optionsAreRememberedAndSaveWritesTheCode()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    QStringList suggestions;
    const QString target = dir.filePath(QStringLiteral("mine.html"));
    ProgramSetup setup;
    setup.settingsFile = settings;
    // Stands in for the file dialog: it notes the name the program suggests and answers at once
    // with the same target each time. The strings it refers to are declared before the program and
    // so outlive it.
    setup.chooseSaveFile = [&](QWidget *, const QString &suggested) {
        suggestions.append(suggested);
        return target;
    };
    Program program(setup);
    MainWindow *form = program.loaded();
    // Qt WebEngine takes mouse and key events in the view's focus proxy, not in the view itself,
    // so the clicks and keys are sent there.
    QWidget *page = form->browser()->focusProxy();
    // Just the category is set. The rest is what a new store holds, including the keyword "diamond
    // necklace" that the suggested file name is checked against below.
    program.js(QStringLiteral("document.myform.usamzcat.value = 'Jewelry'; generatecode();"));
    QTRY_COMPARE(program.js(QStringLiteral("document.getElementById('codewindow').style.visibility")).toString(),
                 QStringLiteral("visible"));

    // The options, clicked as a user clicks them, change the code and are kept.
    for (const char *option : {"quendly-plain-links", "quendly-disclosure"}) {
        const QString selector = QStringLiteral("input[name=%1]").arg(QLatin1String(option));
        clickAt(page, elementCentre(form->browser()->page(), selector));
        QTRY_VERIFY(program.js(QStringLiteral("document.querySelector('%1').checked").arg(selector)).toBool());
    }
    // The disclosure is clicked last, so once it is in the settings file the plain links, clicked
    // before it, are checked without a wait.
    QTRY_COMPARE(settingsValue(settings, QStringLiteral("store/disclosure")), QStringLiteral("true"));
    QCOMPARE(settingsValue(settings, QStringLiteral("store/plainLinks")), QStringLiteral("true"));
    const QString code = program.js(QStringLiteral("document.myform.GeneratedCode.value")).toString();
    QVERIFY(code.contains(QLatin1String("data-store-links=\"amazon\"")));
    QVERIFY(code.contains(amazonDisclosure));

    // Ctrl+S in the code window saves what it shows, under the name the
    // keyword suggests, in the folder chosen last.
    program.js(QStringLiteral("document.myform.GeneratedCode.focus()"));
    QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(suggestions.size(), 1);
    QCOMPARE(QFileInfo(suggestions.first()).fileName(), QStringLiteral("diamond-necklace.html"));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), code);
    QCOMPARE(form->notice(), QStringLiteral("The store was saved as %1.").arg(QDir::toNativeSeparators(target)));
    // Both paths are made canonical because the temporary folder may be reached through a symbolic
    // link.
    QCOMPARE(QFileInfo(settingsValue(settings, QStringLiteral("save/folder"))).canonicalFilePath(),
             QFileInfo(dir.path()).canonicalFilePath());

    // A new store starts with the options as the user left them; the button
    // saves as the keys do, and suggests the folder used last.
    program.app.rebuildStore();
    // The store has been rebuilt, so the window is fetched anew, and the click below asks it for
    // its own focus proxy instead of using the earlier one.
    form = program.loaded();
    QVERIFY(program.js(QStringLiteral("document.querySelector('input[name=quendly-plain-links]').checked")).toBool());
    QVERIFY(program.js(QStringLiteral("document.querySelector('input[name=quendly-disclosure]').checked")).toBool());
    program.js(QStringLiteral("document.myform.usamzcat.value = 'Books'; document.myform.primarykey.value = 'old maps';"
                              " generatecode();"));
    // Waits until the new code carries the extras: the options are applied here without another
    // click, and the save below has something to write.
    QTRY_VERIFY(program.js(QStringLiteral("document.myform.GeneratedCode.value")).toString().contains(
        QLatin1String("data-store-disclosure")));
    clickAt(form->browser()->focusProxy(),
            elementCentre(form->browser()->page(), QStringLiteral("input[value^='Save as web page']")));
    QTRY_COMPARE(suggestions.size(), 2);
    QCOMPARE(QDir(QFileInfo(suggestions.last()).path()).canonicalPath(), QDir(dir.path()).canonicalPath());
    QCOMPARE(QFileInfo(suggestions.last()).fileName(), QStringLiteral("old-maps.html"));
}

void TestStoreOptions::aFailedSaveLosesNothing_data()
{
    QTest::addColumn<QString>("place");
    // Each row makes the save fail at another point: nothing can be created in the folder, the
    // data does not fit, or the target cannot be replaced by a file.
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("full disk") << "full";
    QTest::newRow("a name that is a folder") << "folder";
}

void TestStoreOptions::aFailedSaveLosesNothing()
{
    QFETCH(QString, place);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(folder));
    const QString old = QDir(folder).filePath(QStringLiteral("store.html"));
    QString target = old;
    // Remembers whether there is a file system to take down at the end; the row with the folder
    // and the one that works by permissions have none.
    bool mounted = false;
    if (place != QLatin1String("folder")) {
        // Root writes wherever the mode says no: a read-only file system
        // holds for root too. A full one is a small file system.
        if (::geteuid() == 0 || place == QLatin1String("full")) {
            // The old store of 19 bytes fits in 32 KiB, which is 32,768 bytes. The new one does
            // not, as its keyword alone takes about 60,000.
            mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                  QStringLiteral("-o"), QStringLiteral("size=32k"),
                                                                  QStringLiteral("tmpfs"), folder}) == 0;
            if (!mounted)
                QSKIP("this needs a mount (as root), which this machine refuses");
        }
        // The old store has to be written before the folder is closed to writing below; it is what
        // the failed save must leave alone.
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("the store as it was") > 0);
        file.close();
        if (place == QLatin1String("full")) {
            // Room for the old store, not for the new one.
        } else if (mounted) {
            // Remounting keeps what the file system holds, so the old store stays in place and
            // turns read-only with it.
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"),
                                                                 folder}),
                     0);
        } else {
            // This closes the folder, not the file: store.html could still be written to, but
            // nothing can be created, renamed or removed beside it. A save that overwrote the old
            // file in place would succeed here and fail the test.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
    } else {
        target = folder;
    }
    // Runs on each way out from here on, a failed check included. It is declared after dir and so
    // runs before dir is removed, which needs the folder unmounted and writable again.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {folder});
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    ProgramSetup setup;
    setup.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
    setup.chooseSaveFile = [&](QWidget *, const QString &) { return target; };
    Program program(setup);
    MainWindow *form = program.loaded();
    // A store larger than the room left: its keyword of 20,000 letters
    // stands in it three times.
    program.js(QStringLiteral("document.myform.usamzcat.value = 'Jewelry';"
                              " document.myform.primarykey.value = 'ring '.repeat(4000); generatecode();"));
    QTRY_COMPARE(program.js(QStringLiteral("document.getElementById('codewindow').style.visibility")).toString(),
                 QStringLiteral("visible"));
    // Besides keeping the expected warning out of the log, this fails the test if the warning
    // never comes, so a silent failure would be noticed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("a store could not be saved")));
    clickAt(form->browser()->focusProxy(),
            elementCentre(form->browser()->page(), QStringLiteral("input[value^='Save as web page']")));
    QTRY_VERIFY(form->notice().startsWith(QLatin1String("The store was not saved: ")));
    // The notice has to name the target, so the user knows which save failed.
    QVERIFY2(form->notice().contains(target), qPrintable(form->notice()));
    QVERIFY(!form->notice().contains(QLatin1Char('\n')));
    if (place != QLatin1String("folder")) {
        QFile file(old);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the store as it was"));
        // The old store must be the one file left. Hidden files count too, so a half-written
        // temporary copy would show here.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("store.html")});
    } else {
        // The folder must still be a folder, neither removed nor replaced by the store's file.
        QVERIFY(QFileInfo(folder).isDir());
    }
}

QTEST_MAIN(TestStoreOptions)
#include "tst_storeoptions.moc"
