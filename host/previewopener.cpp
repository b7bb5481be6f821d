#include "previewopener.h"

#include "previewservice.h"
#include "previewwindow.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace quendly {
namespace {

// How long the service at the address gets to say who it is.
constexpr int identifyMilliseconds = 2000;

// The services this process runs, by the address they serve.
QHash<QString, QPointer<PreviewService>> &ownServices()
{
    static QHash<QString, QPointer<PreviewService>> services;
    return services;
}

// Asks what answers at the address whether it is a preview service: a GET of
// the form's address, which a preview service refuses with its own header.
// No preview code is sent.
void identify(const ServiceAddress &where, const QString &host, const std::function<void(bool ours)> &done)
{
    auto *socket = new QTcpSocket(qApp);
    auto received = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    // Called once, by whichever of the answer, an error or the time-out comes first.
    auto finish = [socket, finished, done](bool ours) {
        if (std::exchange(*finished, true))
            return;
        socket->abort();
        socket->deleteLater();
        done(ours);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, host] {
        socket->write("GET /preview.php HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, finish] {
        *received += socket->readAll();
        const qsizetype headEnd = received->indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (received->size() > 64 * 1024)
                finish(false);
            return;
        }
        const QByteArray header = QByteArray(serviceHeader).toLower() + ": " + QByteArray(serviceHeaderValue).toLower();
        bool ours = false;
        for (const QByteArray &line : received->first(headEnd).split('\n'))
            ours = ours || line.trimmed().toLower() == header;
        finish(ours);
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
    QTimer::singleShot(identifyMilliseconds, socket, [finish] { finish(false); });
    socket->connectToHost(where.address, where.port);
}

} // namespace

void openPreview(const QUrl &action, const QByteArray &formBody, const std::function<void(PreviewWindow *)> &opened)
{
    auto show = [action, formBody, opened](bool ours) {
        auto *window = new PreviewWindow;
        if (ours)
            window->post(action, formBody);
        else
            window->showMessage(QCoreApplication::translate(
                                    "quendly", "The preview service address %1 is taken by another program, so the "
                                               "store cannot be previewed. Close that program and press Preview again.")
                                    .arg(action.authority()));
        window->show();
        if (opened)
            opened(window);
    };

    const QString host = action.authority();
    const std::optional<ServiceAddress> where = ServiceAddress::parse(host);
    // A preview host elsewhere is the service the program was built for.
    if (!where || !where->address.isLoopback())
        return show(true);
    QPointer<PreviewService> &own = ownServices()[host];
    if (own)
        return show(true);
    own = startLocalPreviewService(host, qApp);
    if (own)
        return show(true);
    // Held: by another instance's service, or by some other program.
    identify(*where, host, show);
}

} // namespace quendly
