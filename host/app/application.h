#pragma once

#include "affiliateids.h"
#include "enginefocusfilter.h"
#include "hostconfig.h"
#include "previewlauncher.h"
#include "storeoptions.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace quendly {

class MainWindow;
class PreviewWindow;

// The program: it owns its configuration, the main window, the preview
// windows (each with its browser profile) and the private preview service.
// It creates and replaces the main window, opens a preview when the builder
// page posts its preview form, and tears everything down in order — preview
// windows, main window, service — before the QApplication goes.
class Application final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    // What the program is set to do differently (tests set these).
    struct Options
    {
        // The port the private preview service asks for: any free one (0).
        quint16 servicePort = 0;
        // Where the user's own IDs are kept: the program's settings.
        QString settingsFile;
    };

    // Where the program's outward effects go; each unset one does what the
    // program does for its user (tests record them instead).
    struct Effects
    {
        // The builder page's alerts: a modal message box.
        std::function<void(const QString &message)> alert;
        // A failure the program cannot go on from: a message box naming it,
        // then the program ends.
        std::function<void(const QString &error)> fatalError;
        // Where a store is to be saved: a file dialog that starts at
        // `suggested` (the last folder and a name from the keyword) and asks
        // before it replaces a file; empty when the user cancels.
        std::function<QString(QWidget *parent, const QString &suggested)> chooseSaveFile;
    };

    // How often the builder page may be lost within pageLossMemory and given
    // afresh; the next loss ends the program. A page lost again and again
    // is a fault that starting afresh does not mend, and the user is told
    // so; a loss a minute is a page that works between its losses.
    static constexpr int pageLossesRecovered = 2;
    static constexpr std::chrono::seconds pageLossMemory{60};

    explicit Application(const HostConfig &config);
    Application(const HostConfig &config, Options options, Effects effects);
    ~Application() override;

    // Loads and shows the main window (the first, or after it was closed).
    MainWindow *showMainWindow();
    MainWindow *mainWindow() const;
    QList<PreviewWindow *> previewWindows() const;

    // "Build a new Store": a fresh main window with a fresh page takes the
    // place of the current one, which goes.
    void rebuildStore();
    // Opens the preview the builder page posted to `action` (its preview
    // code) in a preview window of its own, whose page comes as
    // PreviewLauncher says. With "Always open previews in my browser"
    // chosen, the page opens in the desktop's default browser instead, and
    // no window (null). The window is named after the store's keyword.
    // `store` is the store the page made the preview of, as its page tells
    // it: with it, the window can save the store and turn plain links on.
    PreviewWindow *openPreview(const QUrl &action, const QString &previewCode, const QString &keyword = {},
                               const QVariantMap &store = {});

    // The remembered choice "Always open previews in my browser" (off unless
    // the user chose it), kept in the program's settings.
    bool previewsInBrowser() const;
    void setPreviewsInBrowser(bool always);

    // The remembered store options (both off unless the user turned them
    // on), which every page of the program shows and its code carries.
    StoreOptions storeOptions() const;
    void setStoreOptions(const StoreOptions &options);

    // "Save as web page…": asks where, then writes `code` there whole,
    // replacing a file only when the user agreed; `tell` gets the outcome
    // in one line.
    void saveStore(const QString &code, const QString &keyword, QWidget *parent,
                   const std::function<void(const QString &line)> &tell);

signals:
    void mainWindowReplaced(MainWindow *fresh);
    void previewOpened(PreviewWindow *window);

private:
    // What a preview window shows: the preview code, the store it was made
    // from, and its page as the private service keeps it, if it does.
    struct ShownPreview
    {
        QUrl action;
        QString code;
        QVariantMap store;
        StoreOptions options;
        PreviewLauncher::Kept kept;
    };

    MainWindow *createMainWindow();
    PreviewWindow *openPreviewWindow(const QUrl &action, const QString &previewCode, const QString &keyword,
                                     const QVariantMap &store);
    // Shows the preview in its window, or says in it why it cannot.
    void showPreview(PreviewWindow *window, ShownPreview &shown);
    // The window's store made again with plain links on.
    void addPlainLinks(PreviewWindow *window, const std::shared_ptr<ShownPreview> &shown);
    // A window for the next preview: the one made ready for it, or a new one.
    PreviewWindow *takePreviewWindow();
    // Makes the next preview's window ready, its page started, once a
    // preview window has closed: a user who has looked at one store looks at
    // the next, and the page's start is the most of a Preview press's wait.
    // It waits for a close rather than coming with a preview, whose first
    // frame it would hold up; with previews opening in the browser, there is
    // none.
    void readyNextPreviewWindow();
    void dropReadyWindow();
    // The builder page is gone: a fresh window with a fresh page, saying
    // so, unless that has happened too often of late.
    void recoverFromLostPage(const QString &error);
    void watchPreviewMemory();
    void reportFatalError(const QString &error);

    const HostConfig m_config;
    const Options m_options;
    const Effects m_effects;
    QList<QDeadlineTimer> m_recentPageLosses;
    AffiliateIds m_ids;
    EngineFocusFilter m_engineFocus;
    QPointer<MainWindow> m_mainWindow;
    QList<QPointer<MainWindow>> m_replacedWindows;
    QList<QPointer<PreviewWindow>> m_previewWindows;
    // Hidden, and not a preview window until it is taken.
    std::unique_ptr<PreviewWindow> m_readyWindow;
    QMetaObject::Connection m_readyWindowEnded;
    PreviewLauncher m_launcher;
    // What pages hand the engine to hold (Blob data) lives in the program's
    // own process, not the page's: while previews are open, the program's
    // growth counts against them (watchPreviewMemory()).
    QTimer *m_previewMemory;
    qint64 m_memoryBeforePreviews = 0;
};

} // namespace quendly
