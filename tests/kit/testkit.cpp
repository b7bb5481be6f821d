#include "testkit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>

void prepareEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool portTaken(quint16 port)
{
    // Binding fails while a listener holds the port, reuse hint or not.
    return !QTcpSocket().bind(QHostAddress::LocalHost, port);
}

QVariant runScript(QWebEnginePage *page, const QString &script, int timeoutMs)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    if (!done)
        qFatal("page script did not answer within %d ms: %s", timeoutMs, qPrintable(script.left(300)));
    return result;
}

QPoint elementCentre(QWebEnginePage *page, const QString &selector)
{
    QString literal = selector;
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    const QVariantList box = runScript(page, QStringLiteral("(function () { var r = document.querySelector(\"%1\")"
                                                            ".getBoundingClientRect();"
                                                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                                 .arg(literal))
                                 .toList();
    return QPoint(qRound(box.value(0).toDouble()), qRound(box.value(1).toDouble()));
}

void clickAt(QWidget *target, const QPoint &at)
{
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
}
