#pragma once

#include "hostconfig.h"
#include "storeoptions.h"

#include <QCursor>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace quendly {

class Announcer;
class BannerPicture;
class NoticeBar;
class WebBrowser;

// The main window: a row of buttons, the browser that holds the builder page,
// the About panel in the browser's place, and the banner underneath.
//
// Members are named by what they are; each control keeps its designer name
// as its object name, by which tests and tools find it:
//
//   member / handler       object name / designer handler
//   (this window)          Form1
//   newStoreButton         Command2   "Build a new Store"
//   aboutButton            Command1   "About"
//   moneyMakersButton      Command4   "Ready-Made Money Makers"
//   specialOfferButton     Command3   "Special Offer"
//   aboutPanel             Frame1
//   aboutHeading           Label1
//   aboutText              Label2
//   legalNotice            Label3
//   resaleRights           Label5
//   aboutRule              Line1
//   closeAboutButton       Command5   "X"
//   banner                 Picture1
//   browser                WebBrowser1
//   load()                 Form_Load
//   showAbout()            Command1_Click
//   (newStoreRequested)    Command2_Click
//   openSpecialOffer()     Command3_Click
//   openMoneyMakers()      Command4_Click
//   closeAbout()           Command5_Click
//   openBanner()           Picture1_Click
class MainWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    static const QString caption;
    // The window's client size, and where the browser stands in it.
    static QSize clientSize();
    static QRect browserGeometry();

    explicit MainWindow(const HostConfig &config);

    WebBrowser *browser() const { return m_browser; }

    // Where the builder page's alerts go instead of a modal message box.
    void setAlertHandler(std::function<void(const QString &message)> handler);
    // The user's own IDs, filled into the page this window writes.
    void setKeptIds(const QVariantMap &ids);
    // The store options its page shows, and its code carries.
    void setStoreOptions(const StoreOptions &options);
    // A one-line notice over the top of the page, until the user dismisses it.
    // With `action`, a button so named that calls `onAction`.
    void showNotice(const QString &text, const QString &action = {}, std::function<void()> onAction = {});
    // The notice shown, if any.
    QString notice() const;

    // The load sequence: browser shown, About panel hidden, the window
    // centred on the screen, and a fresh builder page written.
    void load();
    // Loads the window and shows it with the focus on "Build a new Store".
    void loadAndShow();

signals:
    // "Build a new Store": the program is to replace this window with a fresh one.
    void newStoreRequested();
    // The builder page's preview form was posted.
    void previewRequested(const QUrl &action, const QString &previewCode, const QString &keyword,
                          const QVariantMap &store);
    // "Save as web page…" in the code window.
    void saveRequested(const QString &code, const QString &keyword);
    // The user set the store options in the code window.
    void storeOptionsChanged(const StoreOptions &options);
    // The page generated code with these of the user's own IDs.
    void idsUsed(const QVariantMap &ids);
    // The page is gone: it could not be written, or its render process
    // ended. The window is of no more use.
    void pageLost(const QString &error);

private:
    void showAbout();
    void closeAbout();
    void openSpecialOffer();
    void openMoneyMakers();
    void openBanner();

    QList<QWidget *> tabStops() const;
    bool focusNextPrevChild(bool next) override;
    void createControls();
    void createAboutPanel();
    void describeForAssistiveTechnology();
    QPushButton *commandButton(QWidget *parent, const char *objectName, const QString &caption,
                               const QRect &twipsRect, const QFont &font) const;

    const HostConfig m_config;
    const QCursor m_handCursor;

    QPushButton *m_newStoreButton;
    QPushButton *m_aboutButton;
    QPushButton *m_moneyMakersButton;
    QPushButton *m_specialOfferButton;
    QPushButton *m_closeAboutButton;
    QFrame *m_aboutPanel;
    QLabel *m_aboutHeading;
    QLabel *m_aboutText;
    QLabel *m_legalNotice;
    QLabel *m_resaleRights;
    QFrame *m_aboutRule;
    BannerPicture *m_banner;
    WebBrowser *m_browser;
    NoticeBar *m_noticeBar;
    Announcer *m_announcer;
};

} // namespace quendly
