/*
 * Chooses by the action's host whether a preview is posted there or served from this machine. For
 * a remote host show() has the window post the form; for a loopback host keepOn() gets the
 * service, starting it if need be, and keeps the page whose address the window then loads. The
 * caller owns the Kept record, which carries state between calls: show() can fill it,
 * browserAddress() adds a door, and forget() releases both and empties it.
 */
#include "previewlauncher.h"

#include "formbody.h"
#include "logging.h"
#include "previewservice.h"
#include "previewwindow.h"
#include "randomsecret.h"

namespace quendly {
namespace {

// The address of this machine the action names, if it names one.
std::optional<QHostAddress> localAddress(const QUrl &action)
{
    if (action.host() == QLatin1String("localhost"))
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress address;
    if (address.setAddress(action.host()) && address.isLoopback())
        return address;
    return std::nullopt;
}

} // namespace

PreviewLauncher::PreviewLauncher(quint16 servicePort)
    : m_servicePort(servicePort)
{
}

// Defined here because the unique_ptr needs the complete PreviewService type, which the header
// only declares.
PreviewLauncher::~PreviewLauncher() = default;

PreviewService *PreviewLauncher::service(const QHostAddress &address, QString *why)
{
    if (m_service)
        return m_service.get();
    // Posts need a key that nobody is given: the program's own pages are
    // all kept pages, so no page and no other user can have the service
    // render code of theirs.
    auto service = std::make_unique<PreviewService>(nullptr, ServiceLimits{}, randomSecret());
    // m_service is set only after listen() succeeds, so a failed start is tried afresh on the next
    // call.
    if (!service->listen({address, m_servicePort})) {
        *why = service->listenErrorString();
        return nullptr;
    }
    qCInfo(lcHost) << "preview service on port" << service->port();
    m_serviceAddress = address;
    // Its kept pages are what previews show, through the gate like all
    // else they load.
    m_keptPages = PreviewGate::allowKeptPages(address.toString() + QLatin1Char(':') + QString::number(service->port()));
    m_service = std::move(service);
    return m_service.get();
}

bool PreviewLauncher::show(PreviewWindow *window, const QUrl &action, const QString &code, Kept *kept, QString *why)
{
    const std::optional<QHostAddress> local = localAddress(action);
    if (!local) {
        window->post(action, previewFormBody(code));
        return true;
    }
    // An empty path means no page is kept yet. Otherwise the kept page is shown again and `code`
    // is not read, so changed code needs forget() first.
    if (kept->path.isEmpty()) {
        const std::optional<Kept> made = keepOn(*local, code, {}, why);
        if (!made)
            return false;
        *kept = *made;
    }
    window->showPage(kept->address);
    return true;
}

std::optional<PreviewLauncher::Kept> PreviewLauncher::keep(const QString &code, std::chrono::milliseconds lifetime,
                                                          QString *why)
{
    return keepOn(QHostAddress(QHostAddress::LocalHost), code, lifetime, why);
}

std::optional<PreviewLauncher::Kept> PreviewLauncher::keepOn(const QHostAddress &address, const QString &code,
                                                            std::chrono::milliseconds lifetime, QString *why)
{
    PreviewService *own = service(address, why);
    if (!own)
        return std::nullopt;
    Kept kept;
    kept.path = own->keepPage(code, lifetime);
    kept.address.setScheme(QStringLiteral("http"));
    kept.address.setHost(m_serviceAddress.toString());
    kept.address.setPort(own->port());
    kept.address.setPath(QString::fromLatin1(kept.path));
    return kept;
}

std::optional<QUrl> PreviewLauncher::browserAddress(Kept *kept, std::chrono::milliseconds lifetime, QString *why)
{
    if (kept->door.isEmpty()) {
        const std::optional<QUrl> door = m_doors.open(kept->address, lifetime, why);
        if (!door)
            return std::nullopt;
        kept->door = *door;
    }
    return kept->door;
}

void PreviewLauncher::forget(Kept *kept)
{
    if (m_service && !kept->path.isEmpty())
        m_service->forgetPage(kept->path);
    if (!kept->door.isEmpty())
        m_doors.close(kept->door);
    *kept = {};
}

} // namespace quendly
