#include "form1.h"
#include "quendly_config.h"

#include <QApplication>
#include <QIcon>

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
    // The preview service, for a preview host on this machine, starts when
    // Preview is first pressed.
    quendly::Form1::showNew(config);
    return app.exec();
}
