// Preview windows as an attacker's page would use them: a hostile store page
// shown in a preview must not reach the builder page, open windows or
// addresses on its own, or take the program down; the builder page cannot be
// navigated away; Preview posts only to the program's own private service,
// never to whatever else holds the configured address.
#include "application.h"
#include "builderpage.h"
#include "mainwindow.h"
#include "pagefixture.h"
#include "previewwindow.h"
#include "webbrowser.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace quendly;

namespace {


// The program's visible top-level windows of one kind.
template <typename Window>
QList<Window *> shown()
{
    QList<Window *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            found.append(window);
    }
    return found;
}

QList<PreviewWindow *> previewWindows()
{
    return shown<PreviewWindow>();
}

QList<MainWindow *> mainWindows()
{
    return shown<MainWindow>();
}

// The program, with a preview host of the test's choosing and a keyword
// typed into the page with real key presses.
struct Program
{
    const QString previewHost;
    QStringList failures;
    Application app;
    MainWindow *form;

    static HostConfig configFor(const QString &previewHost)
    {
        HostConfig config = HostConfig::configured();
        config.page.previewHost = previewHost;
        return config;
    }

    explicit Program(quint16 previewPort = freePort(), quint16 servicePort = 0)
        : previewHost(QStringLiteral("127.0.0.1:%1").arg(previewPort))
        , app(configFor(previewHost), {{}, [this](const QString &error) { failures.append(error); }, servicePort})
        , form(app.showMainWindow())
    {
        QSignalSpy ready(form->browser(), &WebBrowser::documentReady);
        if (!ready.wait(30000) || !QTest::qWaitForWindowExposed(form))
            qFatal("the main window did not load its page");
        js(QStringLiteral("document.myform.primarykey.value = ''; document.myform.primarykey.focus()"));
        QTest::keyClicks(form->browser()->focusProxy(), QStringLiteral("typed keyword"));
        QTRY_COMPARE(keyword(), QStringLiteral("typed keyword"));
    }

    QVariant js(const QString &script) const { return runScript(form->browser()->page(), script); }
    QString keyword() const { return js(QStringLiteral("document.myform.primarykey.value")).toString(); }

    // Presses Preview with the given store code in the preview field, and
    // returns the window it opened.
    PreviewWindow *preview(const QString &code = QStringLiteral("-LllL-b-GggG-store-LllL-/b-GggG-"))
    {
        const int before = previewWindows().size();
        js(QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode();"
                          "document.previewform.preview.value = %1; document.myform.PB.click()")
               .arg(jsString(code)));
        if (!QTest::qWaitFor([&] { return previewWindows().size() == before + 1; }, 10000))
            return nullptr;
        return previewWindows().last();
    }

    // The same, once the window shows the served store page.
    PreviewWindow *shownPreview(const QString &code)
    {
        PreviewWindow *window = preview(code);
        if (window && !QTest::qWaitFor([window] { return window->view()->title() == QLatin1String("Preview"); }, 10000))
            return nullptr;
        return window;
    }

    // The builder page exactly as it was written, with what was typed.
    void verifyIntact() const
    {
        QCOMPARE(js(QStringLiteral("location.href")).toString(), QStringLiteral("about:blank"));
        QCOMPARE(form->browser()->title(), QStringLiteral("Quendly"));
        QCOMPARE(keyword(), QStringLiteral("typed keyword"));
        QVERIFY(js(QStringLiteral("typeof generatecode == 'function' && !!document.previewform")).toBool());
        QCOMPARE(failures, QStringList());
    }
};

// A store whose code attacks whatever shows it.
const QString hostileStore = QStringLiteral(
    "<a id=\"plain\" href=\"http://127.0.0.1:9/plain\">plain link</a><br>\n"
    "<a id=\"blank\" target=\"_blank\" href=\"http://127.0.0.1:9/blank\">new window link</a>\n"
    "<script>\n"
    "window.attempts = {opener: window.opener === null};\n"
    "try { window.opener.location = 'http://127.0.0.1:9/opener'; } catch (e) {}\n"
    "try { window.opener.location = 'javascript:document.title = 1'; } catch (e) {}\n"
    "for (var i = 0; i < 30; i++) window.open('http://127.0.0.1:9/popup' + i);\n"
    "setTimeout(function () { location.href = 'http://127.0.0.1:9/redirect'; }, 10);\n"
    "setTimeout(function () { document.getElementById('plain').click(); }, 20);\n"
    "</script>");

// The centre of an element of a preview, in the view's coordinates.
QPoint centreIn(QWebEngineView *view, const QString &id)
{
    const QVariantList box = runScript(view->page(), QStringLiteral(
        "(function () { var r = document.getElementById('%1').getBoundingClientRect();"
        " return [r.left + r.width / 2, r.top + r.height / 2]; })()").arg(id)).toList();
    return QPoint(qRound(box.value(0).toDouble()), qRound(box.value(1).toDouble()));
}

// A real left click on an element of a preview.
void clickIn(QWebEngineView *view, const QString &id)
{
    const QPoint at = centreIn(view, id);
    QWidget *target = view->focusProxy();
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
}

// The menu a real right click brings up in a view, as its entries' texts.
QStringList contextMenuOf(QWebEngineView *view, const QPoint &at)
{
    QTest::mouseClick(view->focusProxy(), Qt::RightButton, Qt::NoModifier, at);
    QMenu *menu = nullptr;
    QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000);
    if (!menu)
        return {QStringLiteral("(no menu)")};
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    menu->close();
    return texts;
}

} // namespace

class TestContainment : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void hostilePreviewCannotReachTheBuilder();
    void previewLinksGoToTheBrowserOnlyWhenClicked();
    void hungOrKilledPreviewLeavesTheBuilderWorking();
    void builderPageGoesNowhere_data();
    void builderPageGoesNowhere();
    void contextMenusOfferWhatIsSafe();
    void previewUsesTheProgramsOwnService();
    void rapidBuildNewStoreEndsWithOneReadyWindow();
};

void TestContainment::hostilePreviewCannotReachTheBuilder()
{
    UrlCatcher browser;
    Program program;
    PreviewWindow *window = program.shownPreview(hostileStore);
    QVERIFY(window);
    QWebEngineView *view = window->view();
    QTRY_VERIFY(runScript(view->page(), QStringLiteral("!!window.attempts")).toBool());
    // Nothing opened it, so there is nothing to script or navigate back.
    QVERIFY(runScript(view->page(), QStringLiteral("window.attempts.opener")).toBool());
    QTest::qWait(500); // the script's timers have long run by now
    program.verifyIntact();
    QCOMPARE(previewWindows(), QList<PreviewWindow *>{window});
    QCOMPARE(mainWindows().size(), 1);
    // Neither the script's popups, its redirect nor its own click reached the
    // browser, and the preview still shows the store.
    QCOMPARE(browser.urls, QList<QUrl>());
    QCOMPARE(view->url().path(), QStringLiteral("/preview.php"));
}

void TestContainment::previewLinksGoToTheBrowserOnlyWhenClicked()
{
    UrlCatcher browser;
    Program program;
    PreviewWindow *window = program.shownPreview(hostileStore);
    QVERIFY(window);
    QWebEngineView *view = window->view();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(200);
    QCOMPARE(browser.urls, QList<QUrl>());

    clickIn(view, QStringLiteral("plain"));
    QTRY_COMPARE(browser.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/plain"))});
    clickIn(view, QStringLiteral("blank"));
    QTRY_COMPARE(browser.urls.size(), 2);
    QCOMPARE(browser.urls.last(), QUrl(QStringLiteral("http://127.0.0.1:9/blank")));
    // The preview stays where it was, and no window of ours opened.
    QCOMPARE(view->url().path(), QStringLiteral("/preview.php"));
    QCOMPARE(previewWindows().size(), 1);
    program.verifyIntact();
}

void TestContainment::hungOrKilledPreviewLeavesTheBuilderWorking()
{
    Program program;
    PreviewWindow *window = program.preview();
    QVERIFY(window);
    QWebEngineView *view = window->view();
    QTRY_COMPARE(view->title(), QStringLiteral("Preview"));

    // A preview that spins for six seconds...
    view->page()->runJavaScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 6000) {}"));
    QTest::qWait(200);
    // ...leaves the builder page answering at once.
    QElapsedTimer answered;
    answered.start();
    program.verifyIntact();
    QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed())));

    // A preview whose page dies says so, and the builder goes on.
    const qint64 pid = view->page()->renderProcessPid();
    QVERIFY(pid > 0 && pid != program.form->browser()->page()->renderProcessPid());
    ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY(window->message().contains(QLatin1String("This preview has stopped")));
    program.verifyIntact();
    window->close();
    QTRY_VERIFY(previewWindows().isEmpty());
    // And Preview works again.
    PreviewWindow *again = program.preview();
    QVERIFY(again);
    QTRY_COMPARE(again->view()->title(), QStringLiteral("Preview"));
}

void TestContainment::builderPageGoesNowhere_data()
{
    // What could reach the page from outside it: script or links that would
    // take it elsewhere, a form sent to another target, and a user's reload.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QKeySequence>("keys"); // pressed in the keyword field
    QTest::newRow("script navigation") << QStringLiteral("location.href = 'http://127.0.0.1:9/elsewhere'")
                                       << QKeySequence();
    QTest::newRow("link followed") << QStringLiteral("var a = document.createElement('a');"
                                                     "a.href = 'http://127.0.0.1:9/link'; document.body.appendChild(a);"
                                                     "a.click(); a.remove()")
                                   << QKeySequence();
    QTest::newRow("preview form sent in place") << QStringLiteral("document.previewform.target = '_self';"
                                                                  "document.previewform.submit()")
                                                << QKeySequence();
    QTest::newRow("engine's reload action") << QString() << QKeySequence();
    QTest::newRow("Enter in a field") << QString() << QKeySequence(Qt::Key_Return);
    QTest::newRow("F5") << QString() << QKeySequence(Qt::Key_F5);
    QTest::newRow("Ctrl+R") << QString() << QKeySequence(Qt::CTRL | Qt::Key_R);
}

void TestContainment::builderPageGoesNowhere()
{
    QFETCH(QString, script);
    QFETCH(QKeySequence, keys);
    Program program;
    if (!script.isEmpty()) {
        program.js(script);
    } else if (!keys.isEmpty()) {
        program.js(QStringLiteral("document.myform.primarykey.focus()"));
        QTest::keySequence(program.form->browser()->focusProxy(), keys);
    } else {
        program.form->browser()->page()->triggerAction(QWebEnginePage::Reload);
    }
    QTest::qWait(300);
    program.verifyIntact();
    QVERIFY(previewWindows().isEmpty());
}

void TestContainment::contextMenusOfferWhatIsSafe()
{
    Program program;
    const QStringList builder = contextMenuOf(program.form->browser(), QPoint(20, 20));
    const QStringList editing = {program.form->browser()->pageAction(QWebEnginePage::Undo)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::Redo)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::Cut)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::Copy)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::Paste)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::SelectAll)->text()};
    QCOMPARE(builder, editing);

    PreviewWindow *window = program.preview(hostileStore);
    QVERIFY(window);
    QTRY_COMPARE(window->view()->title(), QStringLiteral("Preview"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QStringList preview = contextMenuOf(window->view(), centreIn(window->view(), QStringLiteral("plain")));
    // The engine's menu for a link, less what would open it in a window of ours.
    QVERIFY2(preview.contains(window->view()->pageAction(QWebEnginePage::CopyLinkToClipboard)->text()),
             qPrintable(preview.join(QLatin1String(", "))));
    for (QWebEnginePage::WebAction gone : {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
                                           QWebEnginePage::OpenLinkInNewBackgroundTab})
        QVERIFY2(!preview.contains(window->view()->pageAction(gone)->text()), qPrintable(preview.join(", ")));
}

void TestContainment::previewUsesTheProgramsOwnService()
{
    // Another program holds the configured address, answers as the preview
    // service would, and records what it gets.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost));
    QByteArray received;
    connect(&squatter, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = squatter.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [&received, socket] {
                received += socket->readAll();
                const QByteArray page = "<html><head><title>Not yours</title></head><body>foreign</body></html>";
                socket->write("HTTP/1.1 200 OK\r\nX-Preview-Service: Quendly\r\nContent-Type: text/html\r\n"
                              "Connection: close\r\nContent-Length: "
                              + QByteArray::number(page.size()) + "\r\n\r\n" + page);
                socket->disconnectFromHost();
            });
        }
    });
    Program program(squatter.serverPort());
    PreviewWindow *window = program.preview();
    QVERIFY(window);
    QTRY_COMPARE(window->view()->title(), QStringLiteral("Preview"));
    QVERIFY(runScript(window->view()->page(), QStringLiteral("document.body.innerHTML")).toString()
                .contains(QLatin1String("<b>store</b>")));
    // Served from a port of the program's own, with nothing sent to the squatter.
    QVERIFY(window->view()->url().port() != squatter.serverPort());
    QTest::qWait(300);
    QCOMPARE(received, QByteArray());
    program.verifyIntact();

    // A second preview uses the same service.
    PreviewWindow *again = program.preview();
    QVERIFY(again);
    QTRY_COMPARE(again->view()->title(), QStringLiteral("Preview"));
    QCOMPARE(again->view()->url().port(), window->view()->url().port());
}

void TestContainment::rapidBuildNewStoreEndsWithOneReadyWindow()
{
    Program program;
    MainWindow *current = program.form;
    connect(&program.app, &Application::mainWindowReplaced, this, [&current](MainWindow *fresh) { current = fresh; });
    int presses = 0;
    QTimer presser;
    connect(&presser, &QTimer::timeout, this, [&] {
        if (++presses > 200)
            return presser.stop();
        current->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    });
    presser.start(3);
    QTRY_VERIFY_WITH_TIMEOUT(!presser.isActive(), 60000);
    QSignalSpy ready(current->browser(), &WebBrowser::documentReady);
    QVERIFY(ready.wait(30000) || runScript(current->browser()->page(), QStringLiteral("!!document.myform")).toBool());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE(mainWindows(), QList<MainWindow *>{current});
    QCOMPARE(runScript(current->browser()->page(), QStringLiteral("document.myform.primarykey.value")).toString(),
             QStringLiteral("diamond necklace"));
    QCOMPARE(program.failures, QStringList());
    program.form = current;
}

QTEST_MAIN(TestContainment)
#include "tst_containment.moc"
