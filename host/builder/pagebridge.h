#pragma once

#include <QObject>
#include <QVariantMap>

class QWebChannel;
class QWebEnginePage;

namespace quendly {

// What the host's scripts in the builder page tell the host. The page's own
// script cannot reach it: the channel lives in the host's script world only
// (scripts/bridge.js sets up its end there, as `quendlyHost`).
class PageBridge final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageBridge)

public:
    // Puts the bridge on `page`, in the host's world, under the name the
    // host's scripts know it by.
    PageBridge(QWebEnginePage *page);

    Q_INVOKABLE void idsUsed(const QVariantMap &ids);
    Q_INVOKABLE void previewSubmitted(const QString &action, const QString &previewCode, const QString &keyword,
                                      const QVariantMap &store);
    Q_INVOKABLE void announce(const QString &message);
    Q_INVOKABLE void saveRequested(const QString &code, const QString &keyword);
    Q_INVOKABLE void storeOptionsChanged(bool plainLinks, bool disclosure);

signals:
    // Code was generated with these of the user's own IDs and countries.
    void userIdsUsed(const QVariantMap &ids);
    // The preview form is being posted to `action` with this preview code
    // (line breaks as LF), for the store of this keyword.
    void previewFormSubmitted(const QUrl &action, const QString &previewCode, const QString &keyword,
                              const QVariantMap &store);
    // A change the page shows, or does not show, that the engine does not
    // report to a screen reader.
    void announcementRequested(const QString &message);
    // "Save as web page…" in the code window: `code` is the code shown there.
    void saveCodeRequested(const QString &code, const QString &keyword);
    // The user set the store options in the code window.
    void storeOptionsSet(bool plainLinks, bool disclosure);

private:
    QWebChannel *m_channel;
};

} // namespace quendly
