#include "application.h"
#include "commandline.h"
#include "logging.h"
#include "startupcheck.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstring>

namespace {

const QString description()
{
    return QStringLiteral("Builds the HTML code of an online store for a Facebook page: an eBay partner-network "
                          "widget, an Amazon search widget, or both, with your affiliate IDs.");
}

// The program reads no command line but --help and --version, which need no
// window system and are read before one is looked for. (Anything else on the
// command line is the engine's, such as --no-sandbox.)
bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (!std::strcmp(argv[i], option))
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("quendly"));
        QCommandLineParser parser;
        quendly::readCommandLine(parser, description());
        return 0;
    }
    // Without a window system QApplication aborts with words of its own.
    if (const QString problem = quendly::missingDisplayProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "quendly: %s\n", qPrintable(problem));
        return 1;
    }
    quendly::prepareEngineEnvironment();
    // Qt WebEngine shares its GL context with the widgets; it must be asked for first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quendly"));
    QApplication::setOrganizationName(QStringLiteral("Orlamby"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/quendly.ico")));
    // Ties the window to its menu entry and icon on the desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orlamby.Quendly"));
    QApplication::setApplicationVersion(QString::fromLatin1(quendly::config::Version));

    if (const QString problem = quendly::rootSandboxProblem(QCoreApplication::arguments()); !problem.isEmpty()) {
        qCCritical(quendly::lcHost).noquote() << problem;
        QMessageBox::critical(nullptr, QStringLiteral("Quendly"), problem);
        return 1;
    }

    quendly::Application program(quendly::HostConfig::configured());
    program.showMainWindow();
    return app.exec();
}
