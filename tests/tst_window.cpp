// The main window: caption, layout in twips, focus order and centring.
#include "fatalerror.h"
#include "form1.h"
#include "twips.h"
#include "webbrowser.h"

#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <csignal>

using namespace quendly;

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void centringKeepsHalvesAndGoesNegative_data();
    void centringKeepsHalvesAndGoesNegative();
    void captionNamesVersionAndMaker();
    void controlsStandAtTheirTwips_data();
    void controlsStandAtTheirTwips();
    void loadShowsBrowserHidesPanelAndCentres();
    void focusRunsAlongTheWindow();
    void engineFailureEndsWithItsMessage();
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
    QCOMPARE(Form1::caption.size(), 66);
    QCOMPARE(Form1::caption, QStringLiteral("Quendly  (V:2.3)") + QString(38, QLatin1Char(' '))
                                 + QStringLiteral("Orlamby     "));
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
    Form1 *form = Form1::showNew(HostConfig::configured());
    QWidget *control = form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), pixels);
    QCOMPARE(form->size(), QSize(643, 426));
    delete form;
}

void TestWindow::loadShowsBrowserHidesPanelAndCentres()
{
    Form1 *form = Form1::showNew(HostConfig::configured());
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowTitle(), Form1::caption);
    QVERIFY(form->browser()->isVisible());
    QVERIFY(!form->findChild<QWidget *>(QStringLiteral("Frame1"))->isVisible());

    const QRect screen = form->screen()->geometry();
    const QRect outer = form->frameGeometry();
    QCOMPARE(outer.x() - screen.x(),
             twips::toPixels(twips::centredOrigin(twips::fromPixels(screen.width()), twips::fromPixels(outer.width()))));
    QCOMPARE(outer.y() - screen.y(),
             twips::toPixels(twips::centredOrigin(twips::fromPixels(screen.height()), twips::fromPixels(outer.height()))));
    delete form;
}

namespace {
// The widget a Tab from `from` goes to, by the rules Qt applies to the focus chain.
QWidget *nextTabStop(QWidget *from)
{
    for (QWidget *w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy())
            return w;
    }
    return from;
}

// A widget by the control it stands for: the engine's render widget is the browser.
QString controlName(Form1 *form, QWidget *widget)
{
    QWidget *browser = form->browser();
    return widget && (widget == browser || browser->isAncestorOf(widget)) ? browser->objectName()
                                                                          : widget ? widget->objectName()
                                                                                   : QString();
}
} // namespace

void TestWindow::focusRunsAlongTheWindow()
{
    Form1 *form = Form1::showNew(HostConfig::configured());
    QSignalSpy ready(form->browser(), &WebBrowser::documentReady);
    QVERIFY(ready.wait());
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(controlName(form, QApplication::focusWidget()), QStringLiteral("Command2"));

    // Real Tab presses along the button row and into the browser.
    for (const char *name : {"Command1", "Command4", "Command3", "WebBrowser1"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(controlName(form, QApplication::focusWidget()), QLatin1String(name));
    }
    // Inside the browser Tab walks the page's fields first; where the focus
    // goes when it leaves the page is the window's chain. The panel is
    // hidden, so its "X" is passed over until the panel is shown.
    QWidget *proxy = form->browser()->focusProxy();
    QVERIFY(proxy);
    QCOMPARE(controlName(form, nextTabStop(proxy)), QStringLiteral("Picture1"));
    QCOMPARE(controlName(form, nextTabStop(nextTabStop(proxy))), QStringLiteral("Command2"));
    form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    QCOMPARE(controlName(form, nextTabStop(form->findChild<QWidget *>(QStringLiteral("Command3")))),
             QStringLiteral("Command5"));
    QCOMPARE(controlName(form, nextTabStop(form->findChild<QWidget *>(QStringLiteral("Command5")))),
             QStringLiteral("Picture1"));
    delete form;
}

void TestWindow::engineFailureEndsWithItsMessage()
{
    QStringList errors;
    setFatalErrorHandler([&errors](const QString &error) { errors.append(error); });
    Form1 *form = Form1::showNew(HostConfig::configured());
    QSignalSpy ready(form->browser(), &WebBrowser::documentReady);
    QVERIFY(ready.wait());
    const qint64 pid = form->browser()->page()->renderProcessPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_COMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QLatin1String("render process")) && errors.first().contains(QLatin1String("killed")),
             qPrintable(errors.first()));
    setFatalErrorHandler({});
    delete form;
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
