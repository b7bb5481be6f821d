// What a preview tells of each widget, where a visitor would see it: the
// widget, or a box in its place saying why it is missing (its host cannot be
// reached, its certificate was refused, it answered with an error, it drew
// nothing), summed up in one line above the page. Each widget host is a
// local stand-in over TLS. The engine accepts the certificate of the
// stand-ins that serve, through a switch that names that one key, and keeps
// refusing every other certificate, as the program does. The same page, kept
// for the user's own browser at an address nobody can guess, shows the same
// states in Debian's Chromium.
#include "application.h"
#include "mainwindow.h"
#include "pagefixture.h"
#include "previewrequests.h"
#include "previewservice.h"
#include "previewwindow.h"
#include "hostrules.h"
#include "storecode.h"
#include "standin.h"
#include "webbrowser.h"

#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

using namespace quendly;

namespace {

// Made before the engine starts, which reads its switches once: the
// certificate it accepts, and the widget hosts on loopback that the program
// lets previews reach, as it would those it was built with.
QTemporaryDir *certificateFolder;
ThrowAwayCertificate accepted, refused;
struct StandInPorts
{
    quint16 drawing, empty, missing, refusedCertificate, nobody;
} ports;

QString loopback(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// A widget that draws writes its listing where its script stands.
QByteArray drawing(const QByteArray &what)
{
    return "document.write('<div style=\"width:510px;height:60px\">" + what + "</div>');\n";
}

// eBay's content script defines what the template's own script hands on.
const QByteArray ebayContent = "var isFlashEnabled = false, _epn__pageTitle = '';\n";

StandIn::Reply drawingWidget(const StandIn::Request &request)
{
    const QByteArray &path = request.path;
    if (path.startsWith("/files/js/min/ebay_activeContent-min.js"))
        return {200, "text/javascript", ebayContent};
    if (path.startsWith("/cb?"))
        return {200, "text/javascript", drawing("eBay listings")};
    if (path.contains("/js/AmazonWidgets.js"))
        return {200, "text/javascript", drawing("Amazon products")};
    if (path.startsWith("/e/cm?"))
        return {200, "text/html", "<p>Amazon Canada products</p>"};
    return {404, "text/plain", {}};
}

// Answers every script, and runs nothing.
StandIn::Reply emptyWidget(const StandIn::Request &request)
{
    const QByteArray &path = request.path;
    if (path.startsWith("/files/js/min/ebay_activeContent-min.js"))
        return {200, "text/javascript", ebayContent};
    return {200, "text/javascript", {}};
}

StandIn::Reply missingWidget(const StandIn::Request &)
{
    return {404, "text/plain", "Not Found"};
}

struct Fetched
{
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
};

Fetched fetch(const QUrl &url)
{
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->rawHeaderPairs()};
}

QPushButton *buttonNamed(QWidget *window, const QString &text)
{
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestWidgetStates : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        prepareEngine();
        certificateFolder = new QTemporaryDir;
        accepted = ThrowAwayCertificate::make(certificateFolder->path(), QStringLiteral("serving.test"));
        refused = ThrowAwayCertificate::make(certificateFolder->path(), QStringLiteral("refused.test"));
        ports = {freePort(), freePort(), freePort(), freePort(), freePort()};
        appendEngineSwitches(previewEngineSwitches({loopback(ports.drawing), loopback(ports.empty),
                                                    loopback(ports.missing), loopback(ports.refusedCertificate),
                                                    loopback(ports.nobody)}));
        if (!accepted.certificate.isNull())
            appendEngineSwitches("--ignore-certificate-errors-spki-list=" + accepted.publicKeyHash());
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void eachWidgetSaysWhatAVisitorSees_data();
    void eachWidgetSaysWhatAVisitorSees();
    void theUsersBrowserSeesTheSameStates_data();
    void theUsersBrowserSeesTheSameStates();
    void openInYourBrowserKeepsThePageWhileItsWindowIsOpen();
    void theChoiceOfBrowserIsRemembered();
    void plainLinksStandInWhereAWidgetShowsNothing();
    void statesThePageClaimsCountForNothing_data();
    void statesThePageClaimsCountForNothing();

private:
    // The store of the current row, with each widget host standing in as the
    // row says, and the program it is previewed in.
    struct Scene
    {
        HostConfig config;
        QString code;
        QUrl action;
    };
    Scene sceneOfRow();
    QString standInHost(const QString &kind) const;

    std::unique_ptr<StandIn> m_drawing, m_empty, m_missing, m_refusedCertificate;
    QString m_nobody;
    QTemporaryDir m_settings;
};

void TestWidgetStates::initTestCase()
{
    if (accepted.certificate.isNull() || refused.certificate.isNull())
        QSKIP("needs openssl to make throw-away certificates (the test command installs it)");
    const QHostAddress loopbackAddress(QHostAddress::LocalHost);
    m_drawing = std::make_unique<StandIn>(drawingWidget, StandIn::Options{loopbackAddress, ports.drawing, &accepted});
    m_empty = std::make_unique<StandIn>(emptyWidget, StandIn::Options{loopbackAddress, ports.empty, &accepted});
    m_missing = std::make_unique<StandIn>(missingWidget, StandIn::Options{loopbackAddress, ports.missing, &accepted});
    m_refusedCertificate = std::make_unique<StandIn>(drawingWidget,
                                                     StandIn::Options{loopbackAddress, ports.refusedCertificate, &refused});
    m_nobody = loopback(ports.nobody);
}

void TestWidgetStates::cleanupTestCase()
{
    delete certificateFolder;
    certificateFolder = nullptr;
}

QString TestWidgetStates::standInHost(const QString &kind) const
{
    if (kind == QLatin1String("draws"))
        return m_drawing->host();
    if (kind == QLatin1String("empty"))
        return m_empty->host();
    if (kind == QLatin1String("404"))
        return m_missing->host();
    if (kind == QLatin1String("certificate"))
        return m_refusedCertificate->host();
    return m_nobody;
}

void TestWidgetStates::eachWidgetSaysWhatAVisitorSees_data()
{
    addStoreColumns();
    QTest::addColumn<QString>("ebayHost");
    QTest::addColumn<QString>("amazonHost");
    QTest::addColumn<QString>("summary");
    // The states of the boxes, in the page's order, in the program's window.
    QTest::addColumn<QStringList>("boxes");
    // The same in a browser outside, which cannot tell a refused certificate
    // from a host that cannot be reached.
    QTest::addColumn<QStringList>("browserBoxes");
    const QStringList none;
    QTest::newRow("shown, drew nothing") << "ebayamazon" << "US" << "usamzcat" << "Books" << "draws" << "empty"
                                         << "eBay: shown. Amazon (US): the service answered but showed nothing."
                                         << QStringList{"empty"} << QStringList{"empty"};
    QTest::newRow("error status, unreachable")
        << "amazonebay" << "GB" << "ukamzcat" << "ForeignBooks" << "nobody" << "404"
        << "Amazon (GB): the service answered with an error. eBay: its host cannot be reached."
        << QStringList{"refused", "unreachable"} << QStringList{"refused", "unreachable"};
    QTest::newRow("certificate refused") << "ebay" << "US" << "usamzcat" << "Books" << "certificate" << "draws"
                                         << "eBay: its host's certificate was refused." << QStringList{"certificate"}
                                         << QStringList{"unreachable"};
    QTest::newRow("frame shown") << "amazon" << "CA" << "caamzcat" << "dvd-ca" << "draws" << "draws"
                                 << "Amazon (CA): shown." << none << none;
    QTest::newRow("frame certificate refused") << "amazon" << "CA" << "caamzcat" << "dvd-ca" << "draws"
                                               << "certificate" << "Amazon (CA): its host's certificate was refused."
                                               << QStringList{"certificate"} << QStringList{"unreachable"};
}

TestWidgetStates::Scene TestWidgetStates::sceneOfRow()
{
    QFETCH(QString, ebayHost);
    QFETCH(QString, amazonHost);
    Scene scene;
    scene.config = HostConfig::configured();
    scene.config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    scene.config.page.ebayContentHost = standInHost(ebayHost);
    const QString amazon = standInHost(amazonHost);
    for (QString *host : {&scene.config.page.amazonWidgetHostUS, &scene.config.page.amazonWidgetHostGB,
                          &scene.config.page.amazonWidgetHostDE, &scene.config.page.amazonWidgetHostFR,
                          &scene.config.page.amazonCaContentHost})
        *host = amazon;
    PageFixture page(scene.config.page);
    scene.code = generate(page, storeOfRow()).preview;
    scene.action = QUrl(QStringLiteral("http://%1/preview.php").arg(scene.config.page.previewHost));
    return scene;
}

void TestWidgetStates::eachWidgetSaysWhatAVisitorSees()
{
    QFETCH(QString, summary);
    QFETCH(QStringList, boxes);
    const Scene scene = sceneOfRow();
    Application program(scene.config, {0, m_settings.filePath(QStringLiteral("states.conf"))}, {});
    PreviewWindow *window = program.openPreview(scene.action, scene.code);
    QVERIFY(window);
    QTRY_COMPARE_WITH_TIMEOUT(window->summary(), summary, 30000);

    // Each box stands where its widget would, as wide, and names the host.
    // The page draws its boxes by its own judging, which may come a moment
    // after the window's.
    QVariantList shown;
    const auto states = [&shown, window] {
        shown = runScript(window->view()->page(), QStringLiteral(
            "Array.from(document.querySelectorAll('[data-widget-state]')).map(function (box) {"
            " return [box.getAttribute('data-widget-state'), box.textContent, box.getBoundingClientRect().width,"
            " box.nextElementSibling.tagName]; })")).toList();
        QStringList named;
        for (const QVariant &box : shown)
            named << box.toList().value(0).toString();
        return named;
    };
    QTRY_COMPARE_WITH_TIMEOUT(states(), boxes, 10000);
    for (const QVariant &box : shown) {
        const QVariantList fields = box.toList();
        const QString text = fields.value(1).toString();
        QVERIFY2(text.startsWith(QLatin1String("The eBay listing widget ")) || text.startsWith(QLatin1String("The Amazon search widget ")),
                 qPrintable(text));
        if (fields.value(0).toString() != QLatin1String("empty"))
            QVERIFY2(text.contains(QLatin1String("127.0.0.1:")), qPrintable(text));
        QCOMPARE(fields.value(2).toInt(), 510);
        QVERIFY(QStringList({"SCRIPT", "IFRAME"}).contains(fields.value(3).toString()));
    }
}

void TestWidgetStates::theUsersBrowserSeesTheSameStates_data()
{
    eachWidgetSaysWhatAVisitorSees_data();
}

void TestWidgetStates::theUsersBrowserSeesTheSameStates()
{
    QFETCH(QStringList, browserBoxes);
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        QSKIP("needs Debian's chromium (the test command installs it)");
    const Scene scene = sceneOfRow();
    const QString settings = m_settings.filePath(QStringLiteral("browser.conf"));
    Application program(scene.config, {0, settings}, {});
    program.setPreviewsInBrowser(true);
    UrlCatcher desktop({QStringLiteral("http"), QStringLiteral("file")});
    QCOMPARE(program.openPreview(scene.action, scene.code), nullptr);
    QCOMPARE(desktop.urls.size(), 1);
    // The browser is given a door to the kept page (that a browser goes
    // through it is shown below, in openInYourBrowser...).
    const QUrl door = desktop.urls.first();
    const QUrl kept = addressBehindDoor(door);
    QVERIFY2(QRegularExpression(QStringLiteral("^/kept/[0-9a-f]{64}$")).match(kept.path()).hasMatch(),
             qPrintable(door.toString() + QLatin1String(" leads to ") + kept.toString()));

    // The stand-ins are widget hosts on the Internet to this browser, so
    // that its protections of the local network treat them as it would the
    // real ones; it accepts only the serving stand-ins' certificate.
    QStringList publicAddresses;
    for (const StandIn *standIn : {m_drawing.get(), m_empty.get(), m_missing.get(), m_refusedCertificate.get()})
        publicAddresses << standIn->host() + QLatin1String("=public");
    publicAddresses << m_nobody + QLatin1String("=public");
    QTemporaryDir profile;
    QProcess browser;
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                             QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + profile.path(),
                             QStringLiteral("--ignore-certificate-errors-spki-list=")
                                 + QString::fromLatin1(accepted.publicKeyHash()),
                             QStringLiteral("--ip-address-space-overrides=") + publicAddresses.join(QLatin1Char(',')),
                             QStringLiteral("--virtual-time-budget=20000"), QStringLiteral("--dump-dom"),
                             kept.toString()});
    QVERIFY(browser.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 90000);
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    QStringList states;
    static const QRegularExpression box(QStringLiteral("data-widget-state=\"([a-z]+)\""));
    for (auto it = box.globalMatch(dom); it.hasNext();)
        states << it.next().captured(1);
    QVERIFY2(dom.contains(QLatin1String("data-widget-states=\"{&quot;done&quot;:true")), qPrintable(dom.left(6000)));
    QCOMPARE(states, browserBoxes);
}

void TestWidgetStates::openInYourBrowserKeepsThePageWhileItsWindowIsOpen()
{
    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    Application program(config, {0, m_settings.filePath(QStringLiteral("window.conf"))}, {});
    const QUrl action(QStringLiteral("http://%1/preview.php").arg(config.page.previewHost));
    PreviewWindow *window = program.openPreview(action, QStringLiteral("-LllL-b-GggG-kept"));
    QVERIFY(window);
    UrlCatcher desktop({QStringLiteral("http"), QStringLiteral("file")});
    QPushButton *open = buttonNamed(window, QStringLiteral("Open in your browser"));
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QTest::mouseClick(open, Qt::LeftButton);
    // Pressed twice, the same door to the same page.
    QCOMPARE(desktop.urls.size(), 2);
    QCOMPARE(desktop.urls.at(0), desktop.urls.at(1));
    // The address goes on no command line: the browser is given a file that
    // only this user can read, in a folder only this user may enter.
    const QUrl door = desktop.urls.first();
    QVERIFY2(door.isLocalFile() && !door.toString().contains(QLatin1String("kept")), qPrintable(door.toString()));
    const QFileInfo doorFile(door.toLocalFile());
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                        | QFile::ExeOther;
    QCOMPARE(doorFile.permissions() & modeBits, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFileInfo(doorFile.path()).permissions() & modeBits,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QUrl kept = addressBehindDoor(door);
    // The browser gets the very page the window shows.
    QTRY_COMPARE(window->view()->url(), kept);
    // A real browser goes through the door to it.
    if (const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium")); !chromium.isEmpty()) {
        QTemporaryDir profile;
        QProcess browser;
        browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                 QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + profile.path(),
                                 QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                                 door.toString()});
        QVERIFY(browser.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 60000);
        const QByteArray dom = browser.readAllStandardOutput();
        QVERIFY2(dom.contains("<b>kept"), dom.left(500).constData());
    }

    const Fetched page = fetch(kept);
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("<b>kept"));
    QHash<QByteArray, QByteArray> headers;
    for (const auto &[name, value] : page.headers)
        headers.insert(name.toLower(), value);
    QCOMPARE(headers.value("content-security-policy"),
             QByteArray("sandbox allow-scripts allow-forms allow-popups; treat-as-public-address"));
    QCOMPARE(headers.value("cache-control"), QByteArray("no-store"));
    QCOMPARE(headers.value("referrer-policy"), QByteArray("no-referrer"));

    const QPointer<PreviewWindow> closing = window;
    window->close();
    QTRY_VERIFY(!closing);
    const Fetched forgotten = fetch(kept);
    QCOMPARE(forgotten.status, 404);
    QVERIFY(!forgotten.body.contains("<b>kept"));
    QVERIFY(!QFile::exists(doorFile.filePath()));
}

void TestWidgetStates::theChoiceOfBrowserIsRemembered()
{
    const QString settings = m_settings.filePath(QStringLiteral("choice.conf"));
    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    const QUrl action(QStringLiteral("http://%1/preview.php").arg(config.page.previewHost));
    const QString body = QStringLiteral("-LllL-b-GggG-choice");
    UrlCatcher desktop({QStringLiteral("http"), QStringLiteral("file")});
    {
        Application program(config, {0, settings}, {});
        QVERIFY(!program.previewsInBrowser());
        PreviewWindow *window = program.openPreview(action, body);
        QVERIFY(window);
        QCOMPARE(desktop.urls.size(), 0);
        auto *always = window->findChild<QCheckBox *>();
        QVERIFY(always && always->text() == QLatin1String("Always open previews in my browser"));
        QVERIFY(!always->isChecked());
        QTest::mouseClick(always, Qt::LeftButton);
    }
    Application program(config, {0, settings}, {});
    QVERIFY(program.previewsInBrowser());
    MainWindow *builder = program.showMainWindow();
    QCOMPARE(program.openPreview(action, body), nullptr);
    QCOMPARE(desktop.urls.size(), 1);
    QCOMPARE(fetch(addressBehindDoor(desktop.urls.first())).status, 200);
    QCOMPARE(builder->notice(), QStringLiteral("The preview opened in your browser, where it can be seen for 30 minutes."));
    QCOMPARE(program.previewWindows().size(), 0);

    // The notice takes the choice back, and shows this preview here.
    QPushButton *here = buttonNamed(builder, QStringLiteral("Show previews in Quendly"));
    QVERIFY(here && here->isVisible());
    QTest::mouseClick(here, Qt::LeftButton);
    QVERIFY(!program.previewsInBrowser());
    QCOMPARE(program.previewWindows().size(), 1);
    QCOMPARE(desktop.urls.size(), 1);
}

void TestWidgetStates::plainLinksStandInWhereAWidgetShowsNothing()
{
    // eBay's widget draws, Amazon's shows nothing: the window offers plain
    // links, and once they are on, says that the visitor has them.
    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    config.page.ebayContentHost = m_drawing->host();
    config.page.amazonWidgetHostUS = m_empty->host();
    const QString settings = m_settings.filePath(QStringLiteral("links.conf"));
    QString saved;
    const QString target = m_settings.filePath(QStringLiteral("saved.html"));
    Application::Effects effects;
    effects.chooseSaveFile = [&saved, target](QWidget *, const QString &) { return saved = target; };
    QStringList alerts;
    effects.alert = [&alerts](const QString &message) { alerts.append(message); };
    Application program(config, {0, settings}, effects);
    MainWindow *builder = program.showMainWindow();
    QSignalSpy ready(builder->browser(), &WebBrowser::documentReady);
    QVERIFY(ready.wait(30000));
    runScript(builder->browser()->page(),
              QStringLiteral("document.myform.storetype.value = 'ebayamazon'; changemystore();"
                             " document.myform.uscat.value = '281'; document.myform.usamzcat.value = 'Books';"
                             " generatecode(); document.myform.PB.click();"));
    QTRY_VERIFY2(program.previewWindows().size() == 1, qPrintable(alerts.join(QLatin1Char(' ')) + builder->notice()));
    PreviewWindow *window = program.previewWindows().first();
    const QString nothing = QStringLiteral("eBay: shown. Amazon (US): the service answered but showed nothing.");
    QTRY_COMPARE_WITH_TIMEOUT(window->summary(), nothing, 30000);
    QPushButton *add = buttonNamed(window, QStringLiteral("Add plain links"));
    QVERIFY(add);
    QTRY_VERIFY(add->isVisible());

    QTest::mouseClick(add, Qt::LeftButton);
    // The choice holds for every store from now on, the open one included.
    QTRY_VERIFY(program.storeOptions().plainLinks);
    QTRY_VERIFY(runScript(builder->browser()->page(), QStringLiteral("document.myform.GeneratedCode.value"))
                    .toString()
                    .contains(QLatin1String("data-store-links=\"amazon\"")));
    QVERIFY(runScript(builder->browser()->page(),
                      QStringLiteral("document.querySelector('input[name=quendly-plain-links]').checked"))
                .toBool());
    // The preview is made again with them: the links are not taken for the
    // widget's drawing, and the visitor is said to have them.
    QTRY_COMPARE_WITH_TIMEOUT(window->summary(),
                              QStringLiteral("eBay: shown. Amazon (US): the service answered but showed nothing; the "
                                             "visitor sees the plain links."),
                              30000);
    QVERIFY(!add->isVisible());
    const QVariantList links = runScript(window->view()->page(), QStringLiteral(
        "Array.from(document.querySelectorAll('[data-store-links] a')).map(function (a) { return a.href; })")).toList();
    QCOMPARE(links.size(), 2);
    QVERIFY(links.last().toString().startsWith(QLatin1String("https://www.amazon.com/s?k=diamond%20necklace&tag=")));
    QTRY_VERIFY(runScript(window->view()->page(), QStringLiteral("document.querySelector('[data-widget-state]').textContent"))
                    .toString()
                    .endsWith(QLatin1String("Visitors see the plain link below it instead.")));

    // Ctrl+S in the preview saves the store it shows, as the code window has it.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!saved.isEmpty());
    QTRY_COMPARE(window->notice(), QStringLiteral("The store was saved as %1.").arg(QDir::toNativeSeparators(saved)));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             runScript(builder->browser()->page(), QStringLiteral("document.myform.GeneratedCode.value")).toString());
}

void TestWidgetStates::statesThePageClaimsCountForNothing_data()
{
    QTest::addColumn<QString>("ebayHost");
    QTest::addColumn<QString>("line");
    // The page says three widgets are shown: the window names the one the
    // code holds, with what it found itself.
    QTest::newRow("a widget that draws") << QStringLiteral("draws") << QStringLiteral("eBay: shown.");
    QTest::newRow("a widget whose host answers with an error")
        << QStringLiteral("404") << QStringLiteral("eBay: the service answered with an error.");
    QTest::newRow("a widget whose certificate is refused")
        << QStringLiteral("certificate") << QStringLiteral("eBay: its host's certificate was refused.");
}

void TestWidgetStates::statesThePageClaimsCountForNothing()
{
    QFETCH(QString, ebayHost);
    QFETCH(QString, line);
    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    config.page.ebayContentHost = standInHost(ebayHost);
    PageFixture page(config.page);
    Store store;
    store.type = QStringLiteral("ebay");
    // Both the attribute the page's own check writes and the console the
    // window hears on, from the first moment and again and again.
    const QString faking = QStringLiteral(
        "-LllL--ScpT--GggG-setInterval(function () { var claim = JSON.stringify({done: true, widgets:"
        " [{widget: -SssS-ebay-SssS-, state: -SssS-shown-SssS-}, {widget: -SssS-amazon-US-SssS-, state: -SssS-shown-SssS-},"
        " {widget: -SssS-amazon-CA-SssS-, state: -SssS-shown-SssS-}]});"
        " document.documentElement.setAttribute(-SssS-data-widget-states-SssS-, claim);"
        " console.debug(-SssS-quendly-press- -SssS- + JSON.stringify({kind: -SssS-widgets-SssS-, states: claim})); }, 20);"
        "-LllL-/-ScpT--GggG-");
    Application program(config, {0, m_settings.filePath(QStringLiteral("faked.conf"))}, {});
    PreviewWindow *window = program.openPreview(QUrl(QStringLiteral("http://%1/preview.php").arg(config.page.previewHost)),
                                                generate(page, store).preview + faking);
    QVERIFY(window);
    QStringList lines;
    connect(window, &PreviewWindow::summaryShown, this, [&lines](const QString &shown) { lines.append(shown); });
    QTRY_COMPARE_WITH_TIMEOUT(window->summary(), line, 30000);
    QCOMPARE(lines, QStringList{line});
}

QTEST_MAIN(TestWidgetStates)
#include "tst_widgetstates.moc"
