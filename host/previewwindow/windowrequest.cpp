#include "windowrequest.h"

#include <QTimer>

namespace quendly {

WindowRequest::WindowRequest(QWebEngineProfile *profile, QObject *opener, Decide decide)
    : QWebEnginePage(profile, opener)
    , m_decide(std::move(decide))
{
    QTimer::singleShot(waitMilliseconds, this, [this] {
        m_decide = {};
        deleteLater();
    });
}

bool WindowRequest::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    if (m_decide) {
        const Decide decide = std::exchange(m_decide, {});
        decide(url, type);
    }
    deleteLater();
    return false;
}

} // namespace quendly
