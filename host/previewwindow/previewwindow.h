#pragma once

#include <QList>
#include <QPair>
#include <QUrl>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>

#include "previewwebpage.h"
#include "widgetsummary.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QStackedLayout;
class QWebEngineView;

namespace quendly {

class Announcer;
class NoticeBar;
class PageMemoryCap;
class PreviewProfile;
class PreviewView;

// A top-level window for a store preview, apart from the builder page: its
// page runs in a profile, and so a render process, of its own, has
// no window that opened it, opens no windows, and sends the links its user
// follows to the default browser. What its page would show in a dialog is a
// notice above the page, which holds up nothing. Closing it frees it and
// leaves the program running.
class PreviewWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewWindow)

public:
    // `widgetHosts` (host:port) are the hosts its page may reach even when
    // they are on this machine or a private network.
    explicit PreviewWindow(const QStringList &widgetHosts = {}, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    QWebEngineView *view() const;
    // The words shown in place of the page, if any.
    QString message() const;
    // The notice shown above the page, if any.
    QString notice() const;
    // The line above the page that sums up what each widget shows, once the
    // page has said (for example "eBay: shown · Amazon (US): the service
    // answered but showed nothing").
    QString summary() const;
    // Names the window after its store: "Preview — keyword".
    void setStoreName(const QString &keyword);
    // Sets the remembered choice shown in the window, without saying so.
    void setAlwaysInBrowser(bool always);
    // Whether the program knows the store this window shows, so that it can
    // save it and make it again with plain links; and whether its code has
    // them, so that a widget that shows nothing leaves the visitor those.
    void setStore(bool known, bool plainLinks);
    // The widgets the store's code holds (widgetsOfCode()): the only ones the
    // window names, whatever the page says. None: the window says at once
    // that the store has no widgets.
    void setHeldWidgets(const QStringList &held);
    // Ends the page, whose window then says `why` (one sentence of what the
    // page did) in place of it.
    void endPage(const QString &why);

    // Starts the window's page, and its render process, before it is given
    // a page: the page it is given then draws sooner, by the process's
    // start (some 20 ms). It runs nothing and loads nothing until then.
    void startPage();
    // Shows the page at `address`.
    void showPage(const QUrl &address);
    // Shows the answer to a form post; `headers` go with the request.
    void post(const QUrl &action, const QByteArray &formBody,
              const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // Shows a message in place of the page.
    void showMessage(const QString &text);
    // A one-line notice of the program's above the page.
    void showNotice(const QString &text);

    // The page called alert, confirm or prompt. Answered at once, as a user
    // who cancels would: the engine cannot wait for an answer without
    // holding up every page of the program, the builder's included. The
    // text is shown as a notice; from the second on, the user can stop the
    // page's notices.
    void pageDialog(PreviewWebPage::DialogKind kind, const QString &text);

signals:
    void noticeShown(const QString &text);
    void summaryShown(const QString &text);
    // "Open in your browser" was pressed.
    void openInBrowserRequested();
    // The user changed "Always open previews in my browser".
    void alwaysInBrowserChanged(bool always);
    // "Save as web page…" (Ctrl+S) was pressed.
    void saveRequested();
    // "Add plain links" was pressed: the store is to be shown with them.
    void plainLinksRequested();

private:
    // Shows what the page's widget check has found so far.
    void showWidgetStates(const QJsonObject &found);
    void showSummary(const WidgetSummary &summary);
    // A reader is told the line, once: when every widget has an outcome or
    // the window has waited long enough.
    void tellOutcome();
    static QString checkingLine();

    std::unique_ptr<PreviewProfile> m_profile;
    PreviewView *m_view;
    QLabel *m_message;
    QStackedLayout *m_stack;
    NoticeBar *m_noticeBar;
    QPushButton *m_stopNotices;
    QLabel *m_summary;
    QPushButton *m_openInBrowser;
    QCheckBox *m_alwaysInBrowser;
    QPushButton *m_save;
    QPushButton *m_addPlainLinks;
    // Runs from the page's load until its widget check is done; states
    // reported after it has run out are not shown.
    QTimer *m_stateWait;
    // A page that wants more memory than the cap is ended, and the window
    // says why.
    PageMemoryCap *m_memoryCap = nullptr;
    // What a reader is told of the widgets and of the notices.
    Announcer *m_announcer;
    // The page's own address: the one it may load, and whose failure to
    // load the window says in one line.
    QUrl m_document;
    int m_dialogs = 0;
    bool m_noticesStopped = false;
    bool m_outcomeTold = false;
    QStringList m_held;
    QString m_endedWhy;
    QJsonObject m_found;
    bool m_storeKnown = false;
    bool m_plainLinks = false;
};

} // namespace quendly
