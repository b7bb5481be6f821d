#include "application.h"
#include "logging.h"
#include "startupcheck.h"
#include "quendly_config.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Without a window system QApplication aborts with words of its own.
    if (const QString problem = quendly::missingDisplayProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "quendly: %s\n", qPrintable(problem));
        return 1;
    }
    // Qt WebEngine shares its GL context with the widgets; it must be asked for first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendly"));
    QApplication::setOrganizationName(QStringLiteral("Orlamby"));
    QApplication::setApplicationVersion(QString::fromLatin1(quendly::config::Version));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/quendly.ico")));
    // Ties the window to its menu entry and icon on the desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orlamby.Quendly"));

    if (const QString problem = quendly::rootSandboxProblem(QCoreApplication::arguments()); !problem.isEmpty()) {
        qCCritical(quendly::lcHost).noquote() << problem;
        QMessageBox::critical(nullptr, QStringLiteral("Quendly"), problem);
        return 1;
    }

    quendly::Application program(quendly::HostConfig::configured());
    program.showMainWindow();
    return app.exec();
}
