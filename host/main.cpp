#include "form1.h"
#include "previewservice.h"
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

    const quendly::HostConfig config = quendly::HostConfig::configured();
    // "Preview" works out of the box when the preview host is this machine.
    quendly::startLocalPreviewService(config.page.previewHost, &app);
    quendly::Form1::showNew(config);
    return app.exec();
}
