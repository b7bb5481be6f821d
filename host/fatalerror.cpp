#include "fatalerror.h"

#include <QApplication>
#include <QMessageBox>


namespace quendly {
namespace {
FatalErrorHandler &handler()
{
    static FatalErrorHandler h;
    return h;
}
} // namespace

void setFatalErrorHandler(FatalErrorHandler h)
{
    handler() = std::move(h);
}

void reportFatalError(const QString &error)
{
    if (handler()) {
        handler()(error);
        return;
    }
    QMessageBox::critical(nullptr, QStringLiteral("Quendly"), QApplication::tr("Run-time error:\n\n%1").arg(error));
    // The program cannot go on without its page, and nothing is left to save.
    // Queued, so that a failure before the event loop runs still ends it.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(EXIT_FAILURE); }, Qt::QueuedConnection);
}

} // namespace quendly
