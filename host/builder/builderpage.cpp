#include "builderpage.h"

#include "composer.h"
#include "hostscripts.h"
#include "logging.h"
#include "pagebridge.h"
#include "pagecontract.h"
#include "workarounds.h"

#include <QFontInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace quendly {

BuilderPage::BuilderPage(QObject *parent)
    : QWebEnginePage(parent)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // Shim standard-font (workarounds.h): the page asks for Verdana. Where
    // it is missing the engine would fall back to a serif face; the sans
    // face the desktop offers instead reads as the page was drawn.
    if (workaroundOn("standard-font"))
        s->setFontFamily(QWebEngineSettings::StandardFont, QFontInfo(QFont(QStringLiteral("Verdana"))).family());

    if (workaroundOn("text-range"))
        scripts().insert(documentCreationScript("text-range", false));

    auto *bridge = new PageBridge(this);
    connect(bridge, &PageBridge::userIdsUsed, this, &BuilderPage::idsUsed);
    connect(bridge, &PageBridge::previewFormSubmitted, this, &BuilderPage::previewRequested);
    connect(bridge, &PageBridge::announcementRequested, this, &BuilderPage::announcementRequested);
    connect(bridge, &PageBridge::saveCodeRequested, this, &BuilderPage::saveRequested);
    connect(bridge, &PageBridge::storeOptionsSet, this, [this](bool plainLinks, bool disclosure) {
        m_storeOptions = {plainLinks, disclosure};
        emit storeOptionsChanged(m_storeOptions);
    });
}

void BuilderPage::setStoreOptions(const StoreOptions &options)
{
    if (options == m_storeOptions)
        return;
    m_storeOptions = options;
    // A page still being written gets them with the rest of its parts.
    addHostPart("store-options", {m_storeOptions.toJson(), true});
}

void BuilderPage::remakeStore(const QVariantMap &store, const StoreOptions &options, StoreMade done)
{
    addHostPart("store-remake", {QJsonObject::fromVariantMap(store), options.toJson()},
                [done = std::move(done)](const QJsonValue &value) {
                    const QJsonObject made = value.toObject();
                    if (!made.contains(QLatin1String("code")))
                        return done(false, {}, {});
                    done(true, made.value(QLatin1String("code")).toString(),
                         made.value(QLatin1String("preview")).toString());
                });
}

BuilderPage::~BuilderPage()
{
    // Workaround closing-answer (workarounds.h).
    m_closing = workaroundOn("closing-answer");
}

void BuilderPage::addHostPart(const char *script, const QJsonArray &args, std::function<void(const QJsonValue &)> then)
{
    QPointer<BuilderPage> self = this;
    runHostScript(this, script, args, [self, name = QString::fromLatin1(script), then = std::move(then)](
                                          const HostScriptResult &result) {
        if (!self || self->m_closing)
            return;
        if (!result.ok)
            emit self->hostScriptFailed(name, result.error);
        if (then)
            then(result.value);
    });
}

void BuilderPage::addHostParts(std::function<void()> done)
{
    // The engine runs these in the order they are sent and answers them in
    // that order; the last answer says that all have run.
    addHostPart("bridge", {});
    QJsonArray required;
    for (const PageElement &element : pageContract)
        required.append(QJsonObject{{QStringLiteral("kind"), QLatin1String(element.kind)},
                                    {QStringLiteral("name"), QLatin1String(element.name)}});
    addHostPart("page-contract", QJsonArray{QJsonValue(required)}, [this](const QJsonValue &value) {
        QStringList missing;
        for (const QJsonValue &name : value.toArray()) {
            missing.append(name.toString());
            for (const PageElement &element : pageContract) {
                if (name.toString() == QLatin1String(element.name))
                    qCWarning(lcPage).noquote() << "the page has no element" << element.name << "(" << element.kind
                                                << "), which the host needs:" << element.why;
            }
        }
        if (!missing.isEmpty())
            emit elementsMissing(missing);
    });
    addHostPart("accessibility", {QJsonObject{{QStringLiteral("listValue"), workaroundOn("list-value")},
                                              {QStringLiteral("hiddenList"), workaroundOn("hidden-list")}}});
    addHostPart("affiliate-ids", {QJsonObject::fromVariantMap(m_keptIds)});
    QJsonObject shops;
    for (const AmazonMarketplace &marketplace : amazonMarketplaces)
        shops.insert(QLatin1String(marketplace.code), QLatin1String(marketplace.shopHost));
    addHostPart("store-extras", {shops});
    addHostPart("store-options", {m_storeOptions.toJson()});
    addHostPart("preview-form", {}, [done = std::move(done)](const QJsonValue &) {
        if (done)
            done();
    });
}

void BuilderPage::javaScriptAlert(const QUrl &, const QString &message)
{
    if (m_alertHandler) {
        m_alertHandler(message);
        return;
    }
    const QPointer<QWidget> view = QWebEngineView::forPage(this);
    QMessageBox::warning(view, QStringLiteral("Quendly"), message);
    // The keyboard goes back to the page, where its script has put the
    // focus, also where no window manager gives it back.
    if (view)
        view->window()->activateWindow();
}

void BuilderPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                           int lineNumber, const QString &sourceID)
{
    if (level == ErrorMessageLevel) {
        qCWarning(lcPage).noquote() << "script error, line" << lineNumber << ":" << message;
        emit scriptError(message, lineNumber);
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

QWebEnginePage *BuilderPage::createWindow(WebWindowType)
{
    // The preview form's entries reach the host over the page bridge (a
    // press of Preview never posts); a submit of that form by other means
    // still asks for a window to post into. That window, and any other the
    // page asks for, is refused: without a page to show it in, the engine
    // drops the window and whatever it would have loaded.
    qCInfo(lcPage) << "the page asked for a window, which it does not get";
    return nullptr;
}

void BuilderPage::triggerAction(WebAction action, bool checked)
{
    // The page holds what the user typed and can be made only by the host's
    // write: it is not reloaded, nor taken back or forward.
    if (action == Reload || action == ReloadAndBypassCache || action == Back || action == Forward)
        return;
    QWebEnginePage::triggerAction(action, checked);
}

bool BuilderPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The host's own navigation to a blank document, which it then writes,
    // is the only load this page takes.
    if (!isMainFrame || (type == NavigationTypeTyped && url == QUrl(QStringLiteral("about:blank"))))
        return true;
    qCInfo(lcPage) << "the page stays where it is; it tried to go to" << url.toDisplayString();
    emit navigationRefused(url);
    return false;
}

} // namespace quendly
