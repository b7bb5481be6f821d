#pragma once

#include "hostconfig.h"

#include <QCursor>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace quendly {

class BannerPicture;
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

    explicit MainWindow(const HostConfig &config);

    WebBrowser *browser() const { return m_browser; }

    // The load sequence: browser shown, About panel hidden, the window
    // centred on the screen, and a fresh builder page written.
    void load();
    // Loads the window and shows it with the focus on "Build a new Store".
    void loadAndShow();

signals:
    // "Build a new Store": the program is to replace this window with a fresh one.
    void newStoreRequested();
    // The builder page's preview form was posted.
    void previewRequested(const QUrl &action, const QByteArray &formBody);
    // The window cannot go on: its browser failed.
    void failed(const QString &error);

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
};

} // namespace quendly
