#pragma once

#include <QWebEnginePage>

#include <functional>

namespace quendly {

// Shim window-requests (workarounds.h): windows asked for by a page.
// A page that stands in for a window a page asked for. It shows nothing:
// the first navigation the engine starts in it is handed to `decide` and
// refused, and the stand-in goes. A window asked for with no address, or
// with about:blank, never navigates; its stand-in goes after a short while
// all the same, and with the page that asked for it at the latest.
class WindowRequest final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowRequest)

public:
    using Decide = std::function<void(const QUrl &url, NavigationType type)>;
    // How long a stand-in waits for its first navigation: the engine starts
    // it within milliseconds of the request, so a stand-in still waiting
    // after this is for a window that will never navigate (one written into
    // by script), and only holds memory.
    static constexpr int waitMilliseconds = 2000;

    WindowRequest(QWebEngineProfile *profile, QObject *opener, Decide decide);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    Decide m_decide;
};

} // namespace quendly
