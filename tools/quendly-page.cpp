// Prints the builder page exactly as the program writes it into its browser,
// encoded as UTF-8, for looking at it with other tools.
#include "commandline.h"
#include "composer.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    quendly::readCommandLine(parser, QStringLiteral("Prints the builder page exactly as Quendly writes it into its "
                                                    "browser, encoded as UTF-8."));
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    const QByteArray page = quendly::composeBuilderPage(quendly::PageHosts::configured()).toUtf8();
    return out.write(page) == page.size() && out.flush() ? 0 : 1;
}
