#pragma once

// The command line every Quendly program reads the same way: --help and
// --version, and whatever options or arguments the program adds first.

#include "quendly_config.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace quendly {

// Reads the application's arguments; --help and --version print and end
// the program, and a wrong option ends it with a line saying so.
inline void readCommandLine(QCommandLineParser &parser, const QString &description)
{
    QCoreApplication::setApplicationVersion(QString::fromLatin1(config::Version));
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(*QCoreApplication::instance());
}

} // namespace quendly
