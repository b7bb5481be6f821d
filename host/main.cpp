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

    quendly::Form1::showNew(quendly::HostConfig::configured());
    return app.exec();
}
