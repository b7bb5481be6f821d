// The main window: caption, layout in twips, focus order and centring.
#include "affiliateids.h"
#include "application.h"
#include "mainwindow.h"
#include "pagefixture.h"
#include "programfixture.h"
#include "quendly_config.h"
#include "twips.h"
#include "webbrowser.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>

using namespace quendly;

namespace {

QVariant js(MainWindow *form, const QString &script)
{
    return runScript(form->browser()->page(), script);
}

template <typename T = QWidget>
T *control(MainWindow *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// Some user state in the page: a typed keyword and an open code window.
void fillPage(MainWindow *form)
{
    js(form, QStringLiteral("document.myform.primarykey.value = 'silver rings';"
                            "document.myform.usamzcat.value = 'Jewelry'; generatecode();"));
}

QStringList pageState(MainWindow *form)
{
    return js(form, QStringLiteral("[document.myform.primarykey.value, document.getElementById('codewindow').style.visibility,"
                                   "document.myform.GeneratedCode.value.indexOf('silver rings') > 0 ? 'code' : 'none']"))
        .toStringList();
}

// The window's outer rectangle stands where the twips arithmetic puts it.
bool isCentred(MainWindow *form)
{
    const QRect screen = form->screen()->geometry();
    const QRect outer = form->frameGeometry();
    const int left = twips::toPixels(twips::centredOrigin(twips::fromPixels(screen.width()), twips::fromPixels(outer.width())));
    const int top = twips::toPixels(twips::centredOrigin(twips::fromPixels(screen.height()), twips::fromPixels(outer.height())));
    if (outer.topLeft() - screen.topLeft() == QPoint(left, top))
        return true;
    qWarning() << "window at" << outer << "on screen" << screen << "expected at" << QPoint(left, top);
    return false;
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareEngine(); }

private slots:
    void cleanup();
    void centringKeepsHalvesAndGoesNegative_data();
    void centringKeepsHalvesAndGoesNegative();
    void captionNamesVersionAndMaker();
    void controlsStandAtTheirTwips_data();
    void controlsStandAtTheirTwips();
    void loadShowsBrowserHidesPanelAndCentres();
    void focusRunsAlongTheWindow_data();
    void focusRunsAlongTheWindow();
    void lostPageComesBackAfreshTwiceAMinute();
    void aboutPanelHoldsItsTexts();
    void aboutAndCloseKeepThePage();
    void linksOpenTheirAddress_data();
    void linksOpenTheirAddress();
    void buildNewStoreGivesAFreshCentredWindow();
    void ownIdsComeBackInEveryNewStore();
    void buttonsActOnSpaceReturnAndEnter_data();
    void buttonsActOnSpaceReturnAndEnter();
};

void TestWindow::cleanup()
{
    // A window deleted by a test may leave the engine's part of it to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWindow::centringKeepsHalvesAndGoesNegative_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("outer");
    QTest::addColumn<float>("origin");
    QTest::newRow("even difference") << 19200 << 9735 << 4732.5f;
    QTest::newRow("odd difference keeps a half") << 15 << 0 << 7.5f;
    QTest::newRow("window fits exactly") << 9735 << 9735 << 0.0f;
    QTest::newRow("window larger than screen") << 9000 << 9735 << -367.5f;
}

void TestWindow::centringKeepsHalvesAndGoesNegative()
{
    QFETCH(int, screen);
    QFETCH(int, outer);
    QFETCH(float, origin);
    QCOMPARE(twips::centredOrigin(screen, outer), origin);
}

void TestWindow::captionNamesVersionAndMaker()
{
    // The version is the build's one version (the project's in CMake).
    QCOMPARE(MainWindow::caption, QStringLiteral("Quendly  (V:") + QLatin1String(config::Version) + QLatin1Char(')')
                                      + QString(38, QLatin1Char(' ')) + QStringLiteral("Orlamby     "));
}

void TestWindow::controlsStandAtTheirTwips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    // 15 twips to a pixel, rounded to the nearest.
    QTest::newRow("Build a new Store") << "Command2" << QRect(8, 3, 121, 17);
    QTest::newRow("About") << "Command1" << QRect(152, 3, 57, 17);
    QTest::newRow("Ready-Made Money Makers") << "Command4" << QRect(272, 3, 200, 17);
    QTest::newRow("About panel") << "Frame1" << QRect(0, 24, 641, 337);
    QTest::newRow("Special Offer") << "Command3" << QRect(496, 3, 112, 17);
    QTest::newRow("browser") << "WebBrowser1" << QRect(0, 25, 643, 337);
    QTest::newRow("banner") << "Picture1" << QRect(88, 367, 473, 57);
    QTest::newRow("panel heading") << "Label1" << QRect(200, 8, 241, 25);
    QTest::newRow("panel text") << "Label2" << QRect(16, 40, 609, 73);
    QTest::newRow("resale rights") << "Label5" << QRect(112, 152, 417, 20);
    QTest::newRow("legal notice") << "Label3" << QRect(16, 256, 617, 73);
    QTest::newRow("panel close") << "Command5" << QRect(608, 16, 25, 17);
}

void TestWindow::controlsStandAtTheirTwips()
{
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    Program program;
    MainWindow *form = program.form;
    QWidget *control = form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), pixels);
    QCOMPARE(form->size(), QSize(643, 426));
}

void TestWindow::loadShowsBrowserHidesPanelAndCentres()
{
    Program program;
    MainWindow *form = program.form;
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), MainWindow::caption);
    QCOMPARE(form->objectName(), QStringLiteral("Form1"));
    QVERIFY(form->browser()->isVisible());
    QVERIFY(!form->findChild<QWidget *>(QStringLiteral("Frame1"))->isVisible());

    QVERIFY(isCentred(form));
}

namespace {
// A widget by the control it stands for: the engine's render widget is the browser.
QString controlName(MainWindow *form, QWidget *widget)
{
    QWidget *browser = form->browser();
    return widget && (widget == browser || browser->isAncestorOf(widget)) ? browser->objectName()
                                                                          : widget ? widget->objectName()
                                                                                   : QString();
}
} // namespace

void TestWindow::focusRunsAlongTheWindow_data()
{
    QTest::addColumn<bool>("panelShown");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("cycle");
    const QStringList hidden = {"Command2", "Command1", "Command4", "Command3", "WebBrowser1", "Picture1", "Command2"};
    const QStringList shown = {"Command2", "Command1", "Command4", "Command3", "Command5", "Picture1", "Command2"};
    auto reversed = [](QStringList list) {
        std::reverse(list.begin(), list.end());
        return list;
    };
    QTest::newRow("Tab, panel hidden") << false << false << hidden;
    QTest::newRow("Shift+Tab, panel hidden") << false << true << reversed(hidden);
    QTest::newRow("Tab, panel shown") << true << false << shown;
    QTest::newRow("Shift+Tab, panel shown") << true << true << reversed(shown);
}

void TestWindow::focusRunsAlongTheWindow()
{
    QFETCH(bool, panelShown);
    QFETCH(bool, backwards);
    QFETCH(QStringList, cycle);
    Program program;
    MainWindow *form = program.loaded();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    if (panelShown) {
        control<QPushButton>(form, "Command1")->click();
        control<QPushButton>(form, "Command2")->setFocus();
    }
    QCOMPARE(controlName(form, QApplication::focusWidget()), QStringLiteral("Command2"));

    // Real key presses, to wherever the focus is, round the whole window;
    // inside the browser they first walk the page's fields.
    QStringList visited = {QStringLiteral("Command2")};
    const auto inPage = [form] { return form->browser()->isAncestorOf(QApplication::focusWidget()); };
    const QString pageFocus = QStringLiteral("document.activeElement === document.body ? ''"
                                             " : document.activeElement.name || document.activeElement.tagName");
    for (int press = 0; press < 100 && (visited.size() == 1 || visited.last() != QLatin1String("Command2")); ++press) {
        const bool wasInPage = inPage();
        const QString before = wasInPage ? js(form, pageFocus).toString() : QString();
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        // The page takes keys in its own process, and a busy one may still
        // hold this press when the next would come: each press is done with,
        // as a person's pauses let it be, once the page's focus has moved on
        // to a field or the page has handed the focus back to the window.
        if (wasInPage) {
            QTRY_VERIFY2_WITH_TIMEOUT(!inPage() || [&] {
                const QString now = js(form, pageFocus).toString();
                return !now.isEmpty() && now != before;
            }(), qPrintable(QStringLiteral("press %1 stays on %2").arg(press).arg(before)), 10000);
        }
        const QString now = controlName(form, QApplication::focusWidget());
        if (now != visited.last())
            visited.append(now);
    }
    QCOMPARE(visited, cycle);
}

void TestWindow::lostPageComesBackAfreshTwiceAMinute()
{
    QTemporaryDir settings;
    ProgramSetup setup;
    setup.settingsFile = settings.filePath(QStringLiteral("quendly.conf"));
    AffiliateIds(setup.settingsFile).keep({{QStringLiteral("amazonid"), QStringLiteral("mystore-21")},
                                           {QStringLiteral("amazoncountry"), QStringLiteral("GB")}});
    Program program(setup);
    MainWindow *form = program.loaded();
    QCOMPARE(form->notice(), QString());

    // The builder's render process ended from outside, as a crash or the
    // system's out-of-memory killer would.
    for (int loss = 1; loss <= Application::pageLossesRecovered + 1; ++loss) {
        QPointer<MainWindow> lost = form;
        const qint64 pid = form->browser()->page()->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy replaced(&program.app, &Application::mainWindowReplaced);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        if (loss > Application::pageLossesRecovered) {
            // Once too often within a minute: the program gives up, saying why.
            QTRY_COMPARE(program.failures.size(), 1);
            QVERIFY2(program.failures.first().contains(QLatin1String("render process"))
                         && program.failures.first().contains(QLatin1String("killed")),
                     qPrintable(program.failures.first()));
            QCOMPARE(replaced.size(), 0);
            break;
        }
        // A fresh window and page in its place, with the kept IDs, saying so.
        QVERIFY(replaced.wait(20000));
        form = program.loaded();
        QTRY_VERIFY(!lost);
        QCOMPARE(program.failures, QStringList());
        QVERIFY2(form->notice().contains(QLatin1String("started afresh")), qPrintable(form->notice()));
        QCOMPARE(program.js(QStringLiteral("[document.myform.amazonid.value, document.myform.amazoncountry.value]"))
                     .toStringList(),
                 (QStringList{QStringLiteral("mystore-21"), QStringLiteral("GB")}));
        QVERIFY(isCentred(form));
    }
}

void TestWindow::aboutPanelHoldsItsTexts()
{
    Program program;
    MainWindow *form = program.form;
    QCOMPARE(control<QLabel>(form, "Label1")->text(), QStringLiteral("About this Software"));
    QCOMPARE(control<QLabel>(form, "Label2")->text(),
             QStringLiteral("This Software will help you to create an online store on Facebook page very easily.  "
                            "When you enter your Ebay or Amazon Affiliate Ids, keywords and choose a relevant product "
                            "category, this tool will generate the HTML Code to copy and paste into Facebook page.  "
                            "Please refer the Video turorial for more details. "));
    QCOMPARE(control<QLabel>(form, "Label3")->text(), QString());
    QLabel *resale = control<QLabel>(form, "Label5");
    QCOMPARE(resale->text(), QStringLiteral("Software with Master Resale Rights"));
    QCOMPARE(resale->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    QCOMPARE(resale->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(resale->autoFillBackground());
    QCOMPARE(control<QLabel>(form, "Label1")->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    QVERIFY(control<QLabel>(form, "Label1")->font().underline());
    QCOMPARE(control<QPushButton>(form, "Command5")->text(), QStringLiteral("X"));
    QCOMPARE(control(form, "Line1")->geometry(), QRect(16, 256, 616, 1));
}

void TestWindow::aboutAndCloseKeepThePage()
{
    Program program;
    MainWindow *form = program.loaded();
    fillPage(form);
    const QStringList state = pageState(form);
    QCOMPARE(state, (QStringList{"silver rings", "visible", "code"}));

    QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
    QVERIFY(control(form, "Frame1")->isVisible());
    QVERIFY(!form->browser()->isVisible());
    // "About" again changes nothing.
    QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
    QVERIFY(control(form, "Frame1")->isVisible());

    QTest::mouseClick(control(form, "Command5"), Qt::LeftButton);
    QVERIFY(!control(form, "Frame1")->isVisible());
    QVERIFY(form->browser()->isVisible());
    QCOMPARE(pageState(form), state);
}

void TestWindow::linksOpenTheirAddress_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("panelShown");
    QTest::addColumn<QString>("address");
    const HostConfig hosts = HostConfig::configured();
    for (bool panel : {false, true}) {
        const char *state = panel ? "with the About panel" : "with the page";
        QTest::addRow("Special Offer, %s", state) << "Command3" << panel << "http://" + hosts.specialOfferHost;
        QTest::addRow("Money Makers, %s", state) << "Command4" << panel << "http://" + hosts.moneyMakersHost + "/vip";
        QTest::addRow("banner, %s", state) << "Picture1" << panel << "http://" + hosts.bannerHost;
    }
}

void TestWindow::linksOpenTheirAddress()
{
    QFETCH(QString, name);
    QFETCH(bool, panelShown);
    QFETCH(QString, address);
    UrlCatcher browser;
    Program program;
    MainWindow *form = program.loaded();
    fillPage(form);
    if (panelShown)
        QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);
    const QStringList state = pageState(form);
    const QPoint position = form->pos();

    QTest::mouseClick(control(form, name.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(address)});
    QCOMPARE(browser.urls.first().toString(), address);
    QCOMPARE(control(form, "Frame1")->isVisible(), panelShown);
    QCOMPARE(form->browser()->isVisible(), !panelShown);
    QCOMPARE(form->pos(), position);
    QCOMPARE(pageState(form), state);
}

void TestWindow::buildNewStoreGivesAFreshCentredWindow()
{
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    Program program;
    MainWindow *form = program.loaded();
    fillPage(form);
    form->move(form->pos() + QPoint(-40, 25));
    QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);

    // Each rebuild must free the old window with its browser and engine page.
    for (int round = 0; round < 3; ++round) {
        QPointer<MainWindow> old(form);
        QPointer<QWidget> oldBrowser(form->browser());
        QPointer<QWebEnginePage> oldPage(form->browser()->page());
        QSignalSpy replaced(&program.app, &Application::mainWindowReplaced);
        QTest::mouseClick(control(form, "Command2"), Qt::LeftButton);
        QVERIFY(replaced.wait());
        MainWindow *fresh = program.app.mainWindow();
        QVERIFY(fresh && fresh != form);
        QSignalSpy ready(fresh->browser(), &WebBrowser::documentReady);
        QVERIFY(ready.wait());
        QVERIFY(QTest::qWaitForWindowActive(fresh));
        QTRY_VERIFY(!old && !oldBrowser && !oldPage);
        form = fresh;

        QCOMPARE(js(form, QStringLiteral("document.myform.primarykey.value")).toString(), QStringLiteral("diamond necklace"));
        QCOMPARE(js(form, QStringLiteral("document.getElementById('codewindow').style.visibility")).toString(),
                 QStringLiteral("hidden"));
        QVERIFY(!control(form, "Frame1")->isVisible());
        QVERIFY(form->browser()->isVisible());
        QCOMPARE(QApplication::focusWidget(), control(form, "Command2"));
        QVERIFY(isCentred(form));
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); }), 1);
        fillPage(form);
        form->move(form->pos() + QPoint(30, -20));
    }
    QCOMPARE(lastClosed.size(), 0);
}

void TestWindow::ownIdsComeBackInEveryNewStore()
{
    QTemporaryDir settings;
    const QString file = settings.filePath(QStringLiteral("quendly.conf"));
    const QString fields = QStringLiteral(
        "[document.myform.ebaycamp.value, document.myform.country.value, document.myform.amazonid.value,"
        " document.myform.amazoncountry.value, getComputedStyle(document.getElementById('ukcat')).visibility,"
        " getComputedStyle(document.getElementById('ukamzcat')).visibility, document.myform.ebaycamp.defaultValue,"
        " document.myform.amazonid.defaultValue]");
    const QStringList described = {"5336826487", "US", "zedovidizid00-20", "US", "hidden", "hidden",
                                   "5336826487", "zedovidizid00-20"};
    const QStringList own = {"5550001111", "UK", "mystore-21", "GB", "visible", "visible",
                             "5336826487", "zedovidizid00-20"};
    ProgramSetup setup;
    setup.settingsFile = file;
    {
        Program program(setup);
        Application &first = program.app;
        MainWindow *form = program.loaded();
        // A fresh settings location: the described example IDs.
        QCOMPARE(js(form, fields).toStringList(), described);
        // Generating with the examples keeps nothing; the page tells the
        // host in order, so once the next generation's IDs have arrived,
        // any word about the examples would have too.
        QSignalSpy used(form, &MainWindow::idsUsed);
        js(form, QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode(); closecodewindow();"));

        // The user's own, in both halves of the store.
        js(form, QStringLiteral(
            "var f = document.myform; f.storetype.value = 'ebayamazon'; changemystore();"
            " f.ebaycamp.value = '5550001111'; f.country.value = 'UK'; changecat(); f.ukcat.value = '353';"
            " f.amazonid.value = 'mystore-21'; f.amazoncountry.value = 'GB'; changeamazoncat();"
            " f.ukamzcat.value = 'Apparel'; generatecode();"));
        QTRY_COMPARE(AffiliateIds(file).kept().value(QStringLiteral("amazonid")).toString(), QStringLiteral("mystore-21"));
        QCOMPARE(used.size(), 1);
        QCOMPARE(used.first().first().toMap().value(QStringLiteral("ebaycamp")).toString(), QStringLiteral("5550001111"));

        // "Build a new Store" brings them back, the page's own text unchanged.
        QSignalSpy replaced(&first, &Application::mainWindowReplaced);
        QTest::mouseClick(control(form, "Command2"), Qt::LeftButton);
        QVERIFY(replaced.wait());
        program.loaded();
        QCOMPARE(js(first.mainWindow(), fields).toStringList(), own);
        QCOMPARE(js(first.mainWindow(), QStringLiteral("document.myform.primarykey.value")).toString(),
                 QStringLiteral("diamond necklace"));
    }
    // So does the next start.
    Program next(setup);
    QCOMPARE(js(next.loaded(), fields).toStringList(), own);
    QCOMPARE(next.alerts, QStringList());
}

void TestWindow::buttonsActOnSpaceReturnAndEnter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const struct { const char *name; int key, modifiers; } keys[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const char *button : {"Command1", "Command2", "Command3", "Command4", "Command5"}) {
        for (const auto &k : keys)
            QTest::addRow("%s, %s", button, k.name) << QString::fromLatin1(button) << k.key << k.modifiers;
    }
}

void TestWindow::buttonsActOnSpaceReturnAndEnter()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    UrlCatcher browser;
    const HostConfig config = HostConfig::configured();
    Program program;
    MainWindow *form = program.loaded();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QWidget *panel = control(form, "Frame1");
    if (button == QLatin1String("Command5"))
        control<QPushButton>(form, "Command1")->click();
    const bool panelBefore = panel->isVisible();
    MainWindow *fresh = nullptr;
    connect(&program.app, &Application::mainWindowReplaced, this, [&fresh](MainWindow *f) { fresh = f; });

    auto *target = control<QPushButton>(form, button.toLatin1().constData());
    const QPointer<QPushButton> guarded = target;
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Each button's own effect, and no other.
    QList<QUrl> urls;
    bool panelAfter = panelBefore;
    if (button == QLatin1String("Command1"))
        panelAfter = true;
    else if (button == QLatin1String("Command5"))
        panelAfter = false;
    else if (button == QLatin1String("Command3"))
        urls = {QUrl(QStringLiteral("http://") + config.specialOfferHost)};
    else if (button == QLatin1String("Command4"))
        urls = {QUrl(QStringLiteral("http://") + config.moneyMakersHost + QStringLiteral("/vip"))};
    const bool replaced = button == QLatin1String("Command2");
    QTRY_VERIFY(replaced ? fresh != nullptr : !urls.isEmpty() ? !browser.urls.isEmpty() : panel->isVisible() == panelAfter);
    // A button shown pressed by the key has not yet clicked: once it is up
    // again, its click, and only one, has been made.
    QTRY_VERIFY(!guarded || !guarded->isDown());
    QCOMPARE(browser.urls, urls);
    QCOMPARE(fresh != nullptr, replaced);
    if (replaced)
        return;
    QCOMPARE(panel->isVisible(), panelAfter);
    QCOMPARE(form->browser()->isVisible(), !panelAfter);
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
