#include "form1.h"
#include "previewservice.h"
#include "quendly_config.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    // Qt WebEngine shares its GL context with the widgets; it must be asked for first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendly"));
    QApplication::setOrganizationName(QStringLiteral("Orlamby"));
    QApplication::setApplicationVersion(QString::fromLatin1(quendly::config::Version));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/quendly.ico")));
    // Ties the window to its menu entry and icon on the desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orlamby.Quendly"));

    const quendly::HostConfig config = quendly::HostConfig::configured();
    quendly::Form1::showNew(config);
    // "Preview" works out of the box when the preview host is this machine.
    // The service starts once the event loop runs, so that it does not hold
    // up the window, which it is not needed for until Preview is pressed.
    QTimer::singleShot(0, &app, [&app, host = config.page.previewHost] {
        quendly::startLocalPreviewService(host, &app);
    });
    return app.exec();
}
