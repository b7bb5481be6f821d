#include "pagebridge.h"

#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace quendly {

PageBridge::PageBridge(QWebEnginePage *page)
    : QObject(page)
    , m_channel(new QWebChannel(this))
{
    m_channel->registerObject(QStringLiteral("host"), this);
    page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
}

void PageBridge::idsUsed(const QVariantMap &ids)
{
    if (!ids.isEmpty())
        emit userIdsUsed(ids);
}

void PageBridge::previewSubmitted(const QString &action, const QString &previewCode, const QString &keyword,
                                  const QVariantMap &store)
{
    emit previewFormSubmitted(QUrl(action, QUrl::StrictMode), previewCode, keyword.left(200), store);
}

void PageBridge::announce(const QString &message)
{
    emit announcementRequested(message);
}

void PageBridge::saveRequested(const QString &code, const QString &keyword)
{
    emit saveCodeRequested(code, keyword);
}

void PageBridge::storeOptionsChanged(bool plainLinks, bool disclosure)
{
    emit storeOptionsSet(plainLinks, disclosure);
}

} // namespace quendly
