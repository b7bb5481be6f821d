#include "application.h"

#include "accessiblecontrol.h"
#ifdef QUENDLY_ATSPI_GUARD
#include "atspitextguard.h"
#endif

#include "builderpage.h"
#include "links.h"
#include "logging.h"
#include "mainwindow.h"
#include "previewrequests.h"
#include "previewservice.h"
#include "pagememorycap.h"
#include "previewwindow.h"
#include "programsettings.h"
#include "storefile.h"
#include "webbrowser.h"
#include "widgetsummary.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEnginePage>

#include <limits>

namespace quendly {

Application::Application(const HostConfig &config)
    : Application(config, Options(), Effects())
{
}

Application::Application(const HostConfig &config, Options options, Effects effects)
    : m_config(config)
    , m_options(std::move(options))
    , m_effects(std::move(effects))
    , m_ids(m_options.settingsFile)
    , m_launcher(m_options.servicePort)
    , m_previewMemory(new QTimer(this))
{
    // As often as the page memory cap looks, for the same reason.
    m_previewMemory->setInterval(std::chrono::milliseconds(250));
    connect(m_previewMemory, &QTimer::timeout, this, &Application::watchPreviewMemory);
    QAccessible::installFactory(&AccessibleControl::create);
#ifdef QUENDLY_ATSPI_GUARD
    new AtSpiTextGuard(this);
#endif
}

Application::~Application()
{
    // Windows take their pages and profiles with them, before the engine
    // that QApplication's end takes down; the service they were served by
    // goes last.
    dropReadyWindow();
    for (const QPointer<PreviewWindow> &window : std::as_const(m_previewWindows))
        delete window.data();
    m_previewWindows.clear();
    // A replaced window may still wait for the event loop to take it.
    for (const QPointer<MainWindow> &window : std::as_const(m_replacedWindows))
        delete window.data();
    delete m_mainWindow.data();
    QAccessible::removeFactory(&AccessibleControl::create);
}

MainWindow *Application::createMainWindow()
{
    auto *window = new MainWindow(m_config);
    if (m_effects.alert)
        window->setAlertHandler(m_effects.alert);
    window->setKeptIds(m_ids.kept());
    window->setStoreOptions(storeOptions());
    connect(window, &MainWindow::idsUsed, this, [this](const QVariantMap &ids) { m_ids.keep(ids); });
    connect(window, &MainWindow::storeOptionsChanged, this, &Application::setStoreOptions);
    connect(window, &MainWindow::saveRequested, this, [this, window](const QString &code, const QString &keyword) {
        saveStore(code, keyword, window, [window](const QString &line) { window->showNotice(line); });
    });
    connect(window, &MainWindow::newStoreRequested, this, &Application::rebuildStore, Qt::QueuedConnection);
    connect(window, &MainWindow::previewRequested, this, &Application::openPreview);
    // Queued: the window that lost its page is still in the middle of saying
    // so. Only the current window's loss counts; a replaced one is going.
    connect(
        window, &MainWindow::pageLost, this,
        [this, lost = QPointer<MainWindow>(window)](const QString &error) {
            if (lost && lost == m_mainWindow)
                recoverFromLostPage(error);
        },
        Qt::QueuedConnection);
    return window;
}

MainWindow *Application::showMainWindow()
{
    m_mainWindow = createMainWindow();
    m_mainWindow->loadAndShow();
    return m_mainWindow;
}

MainWindow *Application::mainWindow() const
{
    return m_mainWindow;
}

void Application::rebuildStore()
{
    MainWindow *old = m_mainWindow;
    // The fresh window is up before the old one goes, so that the program
    // never has no window, which would end it.
    MainWindow *fresh = showMainWindow();
    if (old) {
        old->hide();
        old->deleteLater();
        m_replacedWindows.removeAll(nullptr);
        m_replacedWindows.append(old);
    }
    fresh->activateWindow();
    emit mainWindowReplaced(fresh);
}

QList<PreviewWindow *> Application::previewWindows() const
{
    QList<PreviewWindow *> windows;
    for (const QPointer<PreviewWindow> &window : m_previewWindows) {
        if (window)
            windows.append(window);
    }
    return windows;
}

PreviewWindow *Application::openPreview(const QUrl &action, const QString &previewCode, const QString &keyword,
                                        const QVariantMap &store)
{
    // The builder page posts only to the preview host it was composed with.
    const QUrl expected(QStringLiteral("http://%1/preview.php").arg(m_config.page.previewHost));
    if (action != expected) {
        qCWarning(lcHost) << "Preview cannot go on: the page's preview form posts to" << action.toDisplayString()
                          << "instead of" << expected.toDisplayString();
        if (m_mainWindow)
            m_mainWindow->showNotice(tr("The store cannot be previewed: the page's preview form posts to %1, not to the "
                                  "preview service at %2.")
                                   .arg(action.toDisplayString(), expected.toDisplayString()));
        return nullptr;
    }
    if (previewsInBrowser()) {
        QString why;
        std::optional<PreviewLauncher::Kept> kept = m_launcher.keep(previewCode, PreviewService::keptPageLifetime, &why);
        std::optional<QUrl> door;
        if (kept && !(door = m_launcher.browserAddress(&*kept, PreviewService::keptPageLifetime, &why)))
            m_launcher.forget(&*kept);
        if (door) {
            openAddress(door->toString());
            if (m_mainWindow)
                m_mainWindow->showNotice(tr("The preview opened in your browser, where it can be seen for %1 minutes.")
                                             .arg(PreviewService::keptPageLifetime.count()),
                                         tr("Show previews in Quendly"), [this, action, previewCode, keyword, store] {
                                             setPreviewsInBrowser(false);
                                             openPreview(action, previewCode, keyword, store);
                                         });
            return nullptr;
        }
        // The window says why the preview cannot be had, if it cannot.
        qCWarning(lcHost).noquote() << "the preview cannot go to the browser:" << why;
    }
    return openPreviewWindow(action, previewCode, keyword, store);
}

PreviewWindow *Application::openPreviewWindow(const QUrl &action, const QString &previewCode, const QString &keyword,
                                              const QVariantMap &store)
{
    PreviewWindow *window = takePreviewWindow();
    window->setStoreName(keyword);
    window->setAlwaysInBrowser(previewsInBrowser());
    auto shown = std::make_shared<ShownPreview>();
    shown->action = action;
    shown->code = previewCode;
    shown->store = store;
    shown->options = StoreOptions::fromJson(QJsonObject::fromVariantMap(store.value(QStringLiteral("options")).toMap()));
    window->setStore(!store.isEmpty(), shown->options.plainLinks);
    connect(window, &PreviewWindow::alwaysInBrowserChanged, this, &Application::setPreviewsInBrowser);
    // The browser gets the page the window shows, where the private
    // service keeps it; a preview from a service elsewhere is kept for it
    // while its window is open.
    connect(window, &PreviewWindow::openInBrowserRequested, window, [this, window, shown] {
        if (shown->kept.path.isEmpty()) {
            QString why;
            const std::optional<PreviewLauncher::Kept> made = m_launcher.keep(shown->code, {}, &why);
            if (!made) {
                window->showNotice(tr("The preview cannot be opened in your browser: the program's preview "
                                      "service cannot listen (%1).")
                                       .arg(why));
                return;
            }
            shown->kept = *made;
        }
        QString why;
        if (const std::optional<QUrl> door = m_launcher.browserAddress(&shown->kept, {}, &why))
            openAddress(door->toString());
        else
            window->showNotice(tr("The preview cannot be opened in your browser: %1.").arg(why));
    });
    connect(window, &PreviewWindow::plainLinksRequested, this, [this, window, shown] { addPlainLinks(window, shown); });
    connect(window, &PreviewWindow::saveRequested, this, [this, window, shown, keyword] {
        const auto tell = [window = QPointer<PreviewWindow>(window)](const QString &line) {
            if (window)
                window->showNotice(line);
        };
        if (!m_mainWindow)
            return;
        m_mainWindow->browser()->builderPage()->remakeStore(
            shown->store, shown->options,
            [this, window = QPointer<PreviewWindow>(window), keyword, tell](bool ok, const QString &code,
                                                                         const QString &) {
                if (!ok)
                    return tell(tr("The store cannot be saved from this preview: the store builder cannot make "
                                   "its code again. Save it from the code window."));
                saveStore(code, keyword, window, tell);
            });
    });
    connect(window, &QObject::destroyed, this, [this, shown] {
        m_launcher.forget(&shown->kept);
        // The keyboard goes back to the builder when the window that had it
        // closes, also where no window manager gives it back.
        QTimer::singleShot(0, this, [this] {
            if (m_mainWindow && !QApplication::activeWindow())
                m_mainWindow->activateWindow();
        });
        QTimer::singleShot(0, this, &Application::readyNextPreviewWindow);
    });
    m_previewWindows.removeAll(nullptr);
    if (m_previewWindows.isEmpty())
        m_memoryBeforePreviews = PageMemoryCap::programMemory();
    m_previewWindows.append(window);
    m_previewMemory->start();

    showPreview(window, *shown);
    window->show();
    // The user asked for it: it takes the keyboard, also where no window
    // manager gives it (the page inside takes the focus once it has loaded).
    window->raise();
    window->activateWindow();
    emit previewOpened(window);
    return window;
}

PreviewWindow *Application::takePreviewWindow()
{
    disconnect(m_readyWindowEnded);
    if (m_readyWindow)
        return m_readyWindow.release();
    return new PreviewWindow(widgetHostsOf(m_config));
}

void Application::readyNextPreviewWindow()
{
    // Previews that open in the browser take no window.
    if (m_readyWindow || previewsInBrowser())
        return;
    m_readyWindow = std::make_unique<PreviewWindow>(widgetHostsOf(m_config));
    // A page that ends before it is used is of no use: the next preview
    // makes its own.
    m_readyWindowEnded = connect(m_readyWindow->view()->page(), &QWebEnginePage::renderProcessTerminated, this, [this] {
        disconnect(m_readyWindowEnded);
        m_readyWindow.release()->deleteLater();
    });
    m_readyWindow->startPage();
}

void Application::dropReadyWindow()
{
    disconnect(m_readyWindowEnded);
    m_readyWindow.reset();
}

void Application::showPreview(PreviewWindow *window, ShownPreview &shown)
{
    // The window names the widgets of the code it was given, whatever its
    // page says.
    window->setHeldWidgets(widgetsOfCode(shown.code));
    if (QString why; !m_launcher.show(window, shown.action, shown.code, &shown.kept, &why)) {
        qCWarning(lcHost).noquote() << "Preview cannot go on: the preview service cannot listen on"
                                    << shown.action.host() << ":" << why;
        window->showMessage(tr("The store cannot be previewed: the program's preview service cannot listen on "
                               "%1 (%2).")
                                .arg(shown.action.host(), why));
    }
}

void Application::addPlainLinks(PreviewWindow *window, const std::shared_ptr<ShownPreview> &shown)
{
    if (!m_mainWindow)
        return;
    StoreOptions options = storeOptions();
    options.plainLinks = true;
    // From now on every store has them, the one in the code window too.
    setStoreOptions(options);
    m_mainWindow->setStoreOptions(options);
    StoreOptions withLinks = shown->options;
    withLinks.plainLinks = true;
    m_mainWindow->browser()->builderPage()->remakeStore(
        shown->store, withLinks,
        [this, window = QPointer<PreviewWindow>(window), shown, withLinks](bool ok, const QString &,
                                                                         const QString &previewCode) {
            if (!window)
                return;
            if (!ok)
                return window->showNotice(tr("Plain links are on for the stores you make from now on; this "
                                             "preview cannot be made again with them. Generate the code again."));
            shown->options = withLinks;
            shown->code = previewCode;
            // The kept page was of the store without them.
            m_launcher.forget(&shown->kept);
            window->setStore(true, true);
            showPreview(window, *shown);
        });
}

void Application::watchPreviewMemory()
{
    const QList<PreviewWindow *> open = previewWindows();
    if (open.isEmpty()) {
        m_previewMemory->stop();
        return;
    }
    const qint64 grown = PageMemoryCap::programMemory() - m_memoryBeforePreviews;
    if (grown <= PageMemoryCap::cap)
        return;
    // Which page handed it the data cannot be told from here: every preview
    // open while the program grew is ended, which frees what they held.
    qCWarning(lcHost) << "the program grew by" << (grown >> 20) << "MiB while previews were open; they are ended";
    for (PreviewWindow *window : open)
        window->endPage(tr("the previews open together had the program hold more than %1 MiB of their data, the "
                           "most they may.")
                            .arg(PageMemoryCap::cap >> 20));
    // The next look counts from what is left once they have let go.
    m_memoryBeforePreviews = std::numeric_limits<qint64>::max() / 2;
    QTimer::singleShot(std::chrono::seconds(2), this,
                       [this] { m_memoryBeforePreviews = PageMemoryCap::programMemory(); });
}

bool Application::previewsInBrowser() const
{
    return programSettings(m_options.settingsFile)->value(QStringLiteral("preview/openInBrowser"), false).toBool();
}

void Application::setPreviewsInBrowser(bool always)
{
    const auto settings = programSettings(m_options.settingsFile);
    settings->setValue(QStringLiteral("preview/openInBrowser"), always);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        qCWarning(lcHost) << "the choice of where previews open could not be kept in" << settings->fileName();
    // A window kept for the next preview would hold its page's process for
    // nothing.
    if (always)
        dropReadyWindow();
}

StoreOptions Application::storeOptions() const
{
    const auto settings = programSettings(m_options.settingsFile);
    return {settings->value(QStringLiteral("store/plainLinks"), false).toBool(),
            settings->value(QStringLiteral("store/disclosure"), false).toBool()};
}

void Application::setStoreOptions(const StoreOptions &options)
{
    const auto settings = programSettings(m_options.settingsFile);
    settings->setValue(QStringLiteral("store/plainLinks"), options.plainLinks);
    settings->setValue(QStringLiteral("store/disclosure"), options.disclosure);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        qCWarning(lcHost) << "the store options could not be kept in" << settings->fileName();
}

void Application::saveStore(const QString &code, const QString &keyword, QWidget *parent,
                            const std::function<void(const QString &line)> &tell)
{
    const auto settings = programSettings(m_options.settingsFile);
    QString folder = settings->value(QStringLiteral("save/folder")).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(storeFileName(keyword));
    QString path;
    if (m_effects.chooseSaveFile) {
        path = m_effects.chooseSaveFile(parent, suggested);
    } else {
        QFileDialog dialog(parent, tr("Save as web page"), folder, tr("Web pages (*.html *.htm)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("html"));
        dialog.selectFile(suggested);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
        // The keyboard goes back where Save was pressed, also where no
        // window manager gives it back.
        if (parent)
            parent->window()->activateWindow();
    }
    if (path.isEmpty())
        return;
    settings->setValue(QStringLiteral("save/folder"), QFileInfo(path).absolutePath());
    QString why;
    if (!writeWhole(path, code.toUtf8(), &why)) {
        qCWarning(lcHost).noquote() << "a store could not be saved:" << why;
        tell(tr("The store was not saved: %1.").arg(why));
        return;
    }
    tell(tr("The store was saved as %1.").arg(QDir::toNativeSeparators(path)));
}

void Application::recoverFromLostPage(const QString &error)
{
    m_recentPageLosses.removeIf([](const QDeadlineTimer &forgotten) { return forgotten.hasExpired(); });
    if (m_recentPageLosses.size() >= pageLossesRecovered) {
        reportFatalError(error);
        return;
    }
    m_recentPageLosses.append(QDeadlineTimer(pageLossMemory));
    qCWarning(lcHost).noquote() << "the store builder's page was lost and is given afresh:" << error;
    rebuildStore();
    m_mainWindow->showNotice(
        tr("The store builder stopped and was started afresh, with your kept affiliate IDs filled in. (%1)").arg(error));
}

void Application::reportFatalError(const QString &error)
{
    qCCritical(lcHost).noquote() << error;
    if (m_effects.fatalError) {
        m_effects.fatalError(error);
        return;
    }
    QMessageBox::critical(nullptr, QStringLiteral("Quendly"), QApplication::tr("Run-time error:\n\n%1").arg(error));
    // The program cannot go on without its page, and nothing is left to save.
    // Queued, so that a failure before the event loop runs still ends it.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(EXIT_FAILURE); }, Qt::QueuedConnection);
}

} // namespace quendly
