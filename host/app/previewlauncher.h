#pragma once

#include "browserdoor.h"
#include "previewgate.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace quendly {

class PreviewService;
class PreviewWindow;

// Where a preview's page comes from. For a preview host on this machine the
// program's private service makes the page once, from the preview code, and
// keeps it at an address nobody can guess: the preview window and the
// user's own browser both GET that one page, and nothing posts to the
// service (it takes posts only with a key that never leaves the program). A
// preview host elsewhere is the service the program was built for: the
// window posts the preview form to it as the builder page would.
class PreviewLauncher final
{
    Q_DISABLE_COPY_MOVE(PreviewLauncher)

public:
    // A page the private service keeps, and its address.
    struct Kept
    {
        QUrl address;
        QByteArray path;
        // The door the user's browser is sent through, once it has one.
        QUrl door;
    };

    // `servicePort` is the port the private service asks for (0: any).
    explicit PreviewLauncher(quint16 servicePort);
    ~PreviewLauncher();

    // Shows the preview of `code`, the builder page's post to `action`, in
    // `window`. For a preview host on this machine the page is the one kept
    // in `kept`, made now if `kept` holds none. False, with the reason in
    // `why`, when the private service cannot listen.
    bool show(PreviewWindow *window, const QUrl &action, const QString &code, Kept *kept, QString *why);
    // Keeps the page of `code` for the user's own browser, on this machine's
    // loopback address whatever the preview host, for `lifetime` or, with
    // none, until forget(); nothing, with the reason in `why`, when the
    // private service cannot listen.
    std::optional<Kept> keep(const QString &code, std::chrono::milliseconds lifetime, QString *why);
    // What the user's own browser is given for a kept page: a door to it
    // (BrowserDoors), made once a page and removed with it, or after
    // `lifetime` if one is given. Nothing, with the reason in `why`, when no
    // door can be made.
    std::optional<QUrl> browserAddress(Kept *kept, std::chrono::milliseconds lifetime, QString *why);
    // The page is no longer kept, nor its door; `kept` is emptied.
    void forget(Kept *kept);

private:
    // The service, started on `address` the first time it is needed; every
    // later preview is served where it listens.
    PreviewService *service(const QHostAddress &address, QString *why);
    std::optional<Kept> keepOn(const QHostAddress &address, const QString &code, std::chrono::milliseconds lifetime,
                               QString *why);

    quint16 m_servicePort;
    std::unique_ptr<PreviewService> m_service;
    QHostAddress m_serviceAddress;
    PreviewGate::Pass m_keptPages;
    BrowserDoors m_doors;
};

} // namespace quendly
