// The preview service on its own, for a machine that serves previews to
// several users: quendly-preview [ADDRESS:PORT]
#include "previewservice.h"
#include "quendly_config.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
const char defaultAddress[] = "127.0.0.1:8647";

// The caller picks stream and status together: help that was asked for goes to stdout with 0, a
// wrong command line to stderr with 2.
int usage(QTextStream &out, int status)
{
    out << "usage: quendly-preview [ADDRESS:PORT]\n"
           "Answers POST /preview.php with the store page of the posted preview code.\n"
           "ADDRESS:PORT is an IP address (IPv6 in brackets) or localhost with a port,\n"
           "for example 127.0.0.1:8647 (the default), [::1]:8647 or 0.0.0.0:8647.\n";
    return status;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quendly-preview"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quendly::config::Version));
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Drops the program name, so an empty list means that no address was given.
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && (args[0] == QLatin1String("-h") || args[0] == QLatin1String("--help")))
        return usage(out, 0);
    if (args.size() > 1)
        return usage(err, 2);
    // The default takes the same path through parse() as a typed address.
    const QString text = args.isEmpty() ? QString::fromLatin1(defaultAddress) : args[0];
    const std::optional<quendly::ServiceAddress> where = quendly::ServiceAddress::parse(text);
    if (!where) {
        err << "quendly-preview: not an address and port: " << text << "\n";
        return usage(err, 2);
    }
    // Declared after app, so it is destroyed before it when main returns.
    quendly::PreviewService service;
    // A well-formed address that cannot be served ends with 1, which sets it apart from the 2 of a
    // usage error.
    if (!service.listen(*where)) {
        err << "quendly-preview: cannot serve on " << text << ": " << service.listenErrorString() << "\n";
        return 1;
    }
    // The service has no login: whoever reaches it can have pages made.
    if (!where->address.isLoopback())
        err << "quendly-preview: warning: anyone who can reach " << text << " can post to it\n";
    err << "quendly-preview: serving previews on http://" << text << "/preview.php\n";
    // QTextStream buffers, and exec() does not return while the service runs; without the flush
    // these lines could stay unseen.
    err.flush();
    return app.exec();
}
