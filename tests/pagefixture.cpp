/*
 * Shows a browser in a bare window and works the builder page in it much as a user would, with
 * real clicks and keys, reading the results back by script. The window and its handlers are set up
 * first, then a page is written and waited for; after that the input methods may be used. Alerts
 * and script errors pile up in the fixture's lists, and generate() tells a refusal from success by
 * watching the alerts grow. Two helpers deal with addresses leaving the program: one reads the
 * target out of a local redirect page, the other receives URLs opened through the desktop.
 */
#include "pagefixture.h"

#include "builderpage.h"
#include "mainwindow.h"
#include "webbrowser.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

QUrl addressBehindDoor(const QUrl &door)
{
    QFile file(door.toLocalFile());
    // An empty URL comes back for an address that is not a local file, for an unreadable file and
    // for a page without the redirect.
    if (!door.isLocalFile() || !file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression refresh(QStringLiteral("http-equiv=\"refresh\" content=\"0; url=([^\"]+)\""));
    const QRegularExpressionMatch found = refresh.match(QString::fromUtf8(file.readAll()));
    if (!found.hasMatch())
        return {};
    // The address stands in an HTML attribute, so ?a=1&amp;b=2 has to become ?a=1&b=2. Strict mode
    // gives an invalid URL for a malformed address instead of mending it.
    return QUrl(found.captured(1).replace(QLatin1String("&amp;"), QLatin1String("&")), QUrl::StrictMode);
}

UrlCatcher::UrlCatcher(const QStringList &schemes)
    : m_schemes(schemes)
{
    // Handlers are registered for the whole process, one to a scheme, and the destructor removes
    // whichever is set. Two catchers for the same scheme must therefore not overlap in time.
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher()
{
    for (const QString &scheme : std::as_const(m_schemes))
        QDesktopServices::unsetUrlHandler(scheme);
}

PageFixture::PageFixture(const quendly::PageHosts &hosts, bool keepScrollBars)
    : PageFixture(Unwritten{})
{
    if (!write(quendly::composeBuilderPage(hosts), keepScrollBars))
        qFatal("the builder page did not finish loading");
}

PageFixture::PageFixture(Unwritten)
    : m_window(new QWidget)
{
    // The main window's size and the browser's place in it, without the
    // rest of the window.
    m_window->resize(quendly::MainWindow::clientSize());
    m_browser = new quendly::WebBrowser(m_window.get());
    m_browser->setGeometry(quendly::MainWindow::browserGeometry());
    // Both handlers are in place before any page is written, so what a page reports while loading
    // is recorded too. They capture this, so the fixture must stay where it is in memory.
    m_browser->builderPage()->setAlertHandler([this](const QString &message) { alerts.append(message); });
    QObject::connect(m_browser->builderPage(), &quendly::BuilderPage::scriptError,
                     [this](const QString &message, int line) {
                         scriptErrors.append(QStringLiteral("%1 (line %2)").arg(message).arg(line));
                     });
    m_window->show();
}

bool PageFixture::write(const QString &page, bool keepScrollBars) const
{
    // The spy is connected before the document is written. wait() runs the event loop and gives
    // false if no signal comes within 30 seconds.
    QSignalSpy ready(m_browser, &quendly::WebBrowser::documentReady);
    m_browser->writeDocument(page, keepScrollBars ? quendly::WebBrowser::ScrollBars::Shown
                                                  : quendly::WebBrowser::ScrollBars::Hidden);
    return ready.wait(30000);
}

PageFixture::~PageFixture() = default;

QVariant PageFixture::js(const QString &script) const
{
    return runScript(m_browser->page(), script);
}

QPoint PageFixture::centreOf(const QString &selector) const
{
    return elementCentre(m_browser->page(), selector);
}

void PageFixture::click(const QString &selector) const
{
    // The focus proxy is the child widget that takes the engine's input. Nothing is scrolled, so
    // the element must already lie within the view.
    clickAt(m_browser->focusProxy(), centreOf(selector));
}

void PageFixture::type(const QString &keys) const
{
    QTest::keyClicks(m_browser->focusProxy(), keys);
}

void PageFixture::choose(const QString &selectName, const QString &value) const
{
    // A closed select takes arrow keys: Home goes to the first option, Down
    // steps on, and each step fires the select's change handler.
    const int index = js(QStringLiteral("(function(){var s=document.getElementsByName('%1')[0];"
                                        "for (var i=0;i<s.options.length;i++) if (s.options[i].value=='%2') return i;"
                                        "return -1;})()")
                             .arg(selectName, value))
                          .toInt();
    // Name and value went into the script between single quotes as they stand, so neither may
    // contain a quote or a backslash.
    if (index < 0)
        qFatal("no option %s in %s", qPrintable(value), qPrintable(selectName));
    // Keys go to whatever element has the focus, so this comes before the first of them.
    js(QStringLiteral("document.getElementsByName('%1')[0].focus()").arg(selectName));
    QWidget *target = m_browser->focusProxy();
    const int current = js(QStringLiteral("document.getElementsByName('%1')[0].selectedIndex").arg(selectName)).toInt();
    // From option 4 to option 1 this is Up, pressed three times. If the option is already chosen
    // no key is sent and no change handler runs.
    const Qt::Key step = index >= current ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < qAbs(index - current); ++i)
        QTest::keyClick(target, step);
    // Key events reach the page on their own path; wait until they have
    // landed, so that script run after this sees their effect.
    const QString chosen = QStringLiteral("document.getElementsByName('%1')[0].selectedIndex").arg(selectName);
    QElapsedTimer waited;
    waited.start();
    while (js(chosen).toInt() != index) {
        if (waited.elapsed() > 10000)
            qFatal("the keyboard did not choose %s in %s", qPrintable(value), qPrintable(selectName));
        QTest::qWait(5);
    }
}

QString jsString(const QString &text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar unit : text) {
        const ushort u = unit.unicode();
        if (u >= 0x20 && u < 0x7f && u != '"' && u != '\\')
            literal += unit;
        else
            literal += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

void PageFixture::setValue(const QString &name, const QString &value) const
{
    // Setting a value by script fires no input or change event, so the page's handlers do not run.
    js(QStringLiteral("document.getElementsByName('%1')[0].value = %2").arg(name, jsString(value)));
}

void PageFixture::select(const QString &name, const QString &value) const
{
    // The change event is sent by hand because the assignment fires none. It does not bubble, so
    // handlers on the select itself run but not those listening for it on an enclosing element.
    js(QStringLiteral("(function(){var s=document.getElementsByName('%1')[0]; s.value=%2;"
                      "s.dispatchEvent(new Event('change'));})()")
           .arg(name, jsString(value)));
}

Generated PageFixture::generate()
{
    // A window left open would end the first wait below at once, with the old code still in it.
    const QString windowShown = QStringLiteral("document.getElementById('codewindow').style.visibility == 'visible'");
    if (js(windowShown).toBool())
        qFatal("the code window covers \"Generate HTML Code\"; close it first");
    // Alerts from earlier steps stay in the list, so only growth beyond this count means that this
    // press was refused.
    const qsizetype alertsBefore = alerts.size();
    click(QStringLiteral("input[name=B1]"));
    // One clock for both waits: together they have 10 seconds.
    QElapsedTimer waited;
    waited.start();
    while (alerts.size() == alertsBefore && !js(windowShown).toBool()) {
        if (waited.elapsed() > 10000)
            qFatal("\"Generate HTML Code\" showed neither code nor a message");
        QTest::qWait(5);
    }
    // The press is done once the keyboard has followed into the window,
    // which it does after the window's first frame.
    while (alerts.size() == alertsBefore && text(QStringLiteral("document.activeElement.name")) != QLatin1String("GeneratedCode")) {
        if (waited.elapsed() > 10000)
            qFatal("the keyboard did not follow into the code window");
        QTest::qWait(5);
    }
    // After an alert neither wait holds on, and the fields are returned as they stand; callers
    // tell that case by the alerts list.
    return {text(QStringLiteral("document.myform.GeneratedCode.value")),
            text(QStringLiteral("document.previewform.preview.value"))};
}
