// The preview service on its own, for a machine that serves previews to
// several users: quendly-preview [ADDRESS:PORT]
#include "commandline.h"
#include "previewservice.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
const char defaultAddress[] = "127.0.0.1:8647";
} // namespace

// Exit codes differ by cause: 2 for a wrong command line, given by showHelp(), and 1 when the
// address is well formed but cannot be served.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendly-preview"));
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.addPositionalArgument(
        QStringLiteral("address"),
        QStringLiteral("An IP address (IPv6 in brackets) or localhost with a port, for example 127.0.0.1:8647 (the "
                       "default), [::1]:8647 or 0.0.0.0:8647."),
        QStringLiteral("[ADDRESS:PORT]"));
    quendly::readCommandLine(parser, QStringLiteral("Answers POST /preview.php with the store page of the posted "
                                                    "preview code. Requests a web page makes are refused."));
    const QStringList args = parser.positionalArguments();
    if (args.size() > 1) {
        // showHelp() ends the process without returning, so err is flushed by hand first: its
        // destructor would not run. Code after this check can rely on there being at most one
        // argument.
        err << "quendly-preview: one address at most\n";
        err.flush();
        parser.showHelp(2);
    }
    const QString text = args.isEmpty() ? QString::fromLatin1(defaultAddress) : args[0];
    const std::optional<quendly::ServiceAddress> where = quendly::ServiceAddress::parse(text);
    if (!where) {
        err << "quendly-preview: not an address and port: " << text << "\n";
        err.flush();
        parser.showHelp(2);
    }
    // Made without a key, so requests are not asked for one. Declared after app, it is destroyed
    // before it, which stops the server's threads first.
    quendly::PreviewService service;
    if (!service.listen(*where)) {
        err << "quendly-preview: cannot serve on " << text << ": " << service.listenErrorString() << "\n";
        return 1;
    }
    // The service has no login: whoever reaches it can have pages made.
    if (!where->address.isLoopback())
        err << "quendly-preview: warning: anyone who can reach " << text << " can post to it\n";
    // The text can be printed as given because parse() refuses port 0, so the kernel never picks a
    // different port.
    err << "quendly-preview: serving previews on http://" << text << "/preview.php\n";
    err.flush();
    // Requests are answered on the service's own threads; the event loop keeps the process, and
    // with it the service, alive.
    return app.exec();
}
