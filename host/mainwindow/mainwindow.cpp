#include "mainwindow.h"

#include "announcer.h"
#include "bannerpicture.h"
#include "builderpage.h"
#include "commandbutton.h"
#include "composer.h"
#include "links.h"
#include "noticebar.h"
#include "quendly_config.h"
#include "twips.h"
#include "webbrowser.h"
#include "workarounds.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace quendly {
namespace {

QFont sansSerif(qreal points, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont verdana(qreal points, bool bold, bool underline = false)
{
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QLabel *label(QWidget *parent, const char *objectName, const QString &text, const QRect &twipsRect,
              const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setGeometry(twipsRect);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void substituteMissingFonts()
{
    // The layout was drawn with Windows fonts; where they are missing, fonts
    // of nearly the same metrics stand in. Qt keeps the table for the
    // process, and a second entry of the same list changes nothing.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
}

} // namespace

// The run of blanks pushes the maker's name towards the right of the title bar.
const QString MainWindow::caption = QStringLiteral("Quendly  (V:") + QLatin1String(config::Version)
                                    + QLatin1Char(')') + QString(38, QLatin1Char(' ')) + QStringLiteral("Orlamby")
                                    + QString(5, QLatin1Char(' '));

QSize MainWindow::clientSize()
{
    return {twips::toPixels(9645), twips::toPixels(6390)};
}

QRect MainWindow::browserGeometry()
{
    return twips::rect(0, 380, 9645, 5055);
}

MainWindow::MainWindow(const HostConfig &config)
    : QWidget(nullptr, Qt::Window)
    , m_config(config)
    , m_handCursor(QPixmap(QStringLiteral(":/host/hand.png")), 13, 5)
{
    substituteMissingFonts();
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowIcon(QIcon(QStringLiteral(":/host/quendly.ico")));
    setFont(sansSerif(8.25, false));
    resize(clientSize());
    createControls();
    createAboutPanel();

    const QList<QWidget *> stops = tabStops();
    for (qsizetype i = 0; i + 1 < stops.size(); ++i)
        setTabOrder(stops[i], stops[i + 1]);

    connect(m_aboutButton, &QPushButton::clicked, this, &MainWindow::showAbout);
    connect(m_newStoreButton, &QPushButton::clicked, this, &MainWindow::newStoreRequested);
    connect(m_specialOfferButton, &QPushButton::clicked, this, &MainWindow::openSpecialOffer);
    connect(m_moneyMakersButton, &QPushButton::clicked, this, &MainWindow::openMoneyMakers);
    connect(m_closeAboutButton, &QPushButton::clicked, this, &MainWindow::closeAbout);
    connect(m_banner, &BannerPicture::clicked, this, &MainWindow::openBanner);
    connect(m_browser, &WebBrowser::failed, this, &MainWindow::pageLost);
    connect(m_browser, &WebBrowser::writeFailed, this, &MainWindow::pageLost);
    connect(m_browser->builderPage(), &BuilderPage::previewRequested, this, &MainWindow::previewRequested);
    connect(m_browser->builderPage(), &BuilderPage::idsUsed, this, &MainWindow::idsUsed);
    connect(m_browser->builderPage(), &BuilderPage::saveRequested, this, &MainWindow::saveRequested);
    connect(m_browser->builderPage(), &BuilderPage::storeOptionsChanged, this, &MainWindow::storeOptionsChanged);
    connect(m_browser->builderPage(), &BuilderPage::announcementRequested, m_announcer, &Announcer::announce);
    connect(m_browser, &WebBrowser::announcementRequested, m_announcer, &Announcer::announce);
}

void MainWindow::setAlertHandler(std::function<void(const QString &message)> handler)
{
    m_browser->builderPage()->setAlertHandler(std::move(handler));
}

void MainWindow::setKeptIds(const QVariantMap &ids)
{
    m_browser->builderPage()->setKeptIds(ids);
}

void MainWindow::setStoreOptions(const StoreOptions &options)
{
    m_browser->builderPage()->setStoreOptions(options);
}

void MainWindow::showNotice(const QString &text, const QString &action, std::function<void()> onAction)
{
    // Over the top of the page, as wide as it; the page keeps its place.
    m_noticeBar->showNotice(text, action, std::move(onAction));
    m_announcer->announce(text);
    const int width = m_browser->width();
    const int height = m_noticeBar->hasHeightForWidth() ? m_noticeBar->heightForWidth(width)
                                                        : m_noticeBar->sizeHint().height();
    m_noticeBar->setGeometry(m_browser->x(), m_browser->y(), width, height);
}

QString MainWindow::notice() const
{
    return m_noticeBar->notice();
}

QList<QWidget *> MainWindow::tabStops() const
{
    // Keyboard focus runs along the button row, into the page, to the panel's
    // close button and on to the banner, and round again.
    return {m_newStoreButton, m_aboutButton, m_moneyMakersButton, m_specialOfferButton,
            m_browser,        m_closeAboutButton, m_banner};
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Workaround focus-chain (workarounds.h): Qt's focus chain cannot hold
    // this order once the engine puts its render widget into it, and the
    // page hands the focus back through here when Tab leaves its last field;
    // so the next stop is found in the order itself.
    if (!workaroundOn("focus-chain"))
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> stops = tabStops();
    QWidget *current = QApplication::focusWidget();
    const auto at = std::find_if(stops.begin(), stops.end(), [current](QWidget *stop) {
        return current && (current == stop || stop->isAncestorOf(current));
    });
    if (at == stops.end())
        return QWidget::focusNextPrevChild(next);
    const qsizetype from = at - stops.begin();
    for (qsizetype step = 1; step <= stops.size(); ++step) {
        QWidget *stop = stops[(from + (next ? step : stops.size() - step)) % stops.size()];
        if (stop->isVisibleTo(this) && stop->isEnabled()) {
            stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

QPushButton *MainWindow::commandButton(QWidget *parent, const char *objectName, const QString &caption,
                                       const QRect &twipsRect, const QFont &font) const
{
    auto *button = new CommandButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setGeometry(twipsRect);
    button->setFont(font);
    button->setCursor(m_handCursor);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void MainWindow::createControls()
{
    const QFont buttonFont = sansSerif(8.25, true);
    m_newStoreButton = commandButton(this, "Command2", QStringLiteral("Build a new Store"),
                                     twips::rect(120, 50, 1815, 255), buttonFont);
    m_aboutButton = commandButton(this, "Command1", QStringLiteral("About"), twips::rect(2280, 50, 855, 255),
                                  buttonFont);
    m_moneyMakersButton = commandButton(this, "Command4", QStringLiteral("Ready-Made Money Makers"),
                                        twips::rect(4080, 50, 3000, 255), buttonFont);
    m_specialOfferButton = commandButton(this, "Command3", QStringLiteral("Special Offer"),
                                         twips::rect(7440, 50, 1680, 255), buttonFont);

    m_aboutPanel = new QFrame(this);
    m_aboutPanel->setObjectName(QStringLiteral("Frame1"));
    m_aboutPanel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_aboutPanel->setGeometry(twips::rect(0, 360, 9615, 5055));
    m_aboutPanel->hide();

    m_browser = new WebBrowser(this);
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    m_browser->setGeometry(browserGeometry());

    m_banner = new BannerPicture(this);
    m_banner->setObjectName(QStringLiteral("Picture1"));
    m_banner->setGeometry(twips::rect(1320, 5500, 7095, 855));
    m_banner->setCursor(m_handCursor);

    m_noticeBar = new NoticeBar(this);
    m_announcer = new Announcer(this);
}

void MainWindow::createAboutPanel()
{
    m_aboutHeading = label(m_aboutPanel, "Label1", QStringLiteral("About this Software"),
                           twips::rect(3000, 120, 3615, 375), verdana(14.25, true, true));
    QPalette heading = m_aboutHeading->palette();
    heading.setColor(QPalette::WindowText, QColor(0, 0, 192));
    m_aboutHeading->setPalette(heading);

    m_aboutText = label(m_aboutPanel, "Label2",
                        QStringLiteral("This Software will help you to create an online store on Facebook page very "
                                       "easily.  When you enter your Ebay or Amazon Affiliate Ids, keywords and choose "
                                       "a relevant product category, this tool will generate the HTML Code to copy and "
                                       "paste into Facebook page.  Please refer the Video turorial for more details. "),
                        twips::rect(240, 600, 9135, 1095), verdana(9.75, false));

    m_resaleRights = label(m_aboutPanel, "Label5", QStringLiteral("Software with Master Resale Rights"),
                           twips::rect(1680, 2280, 6255, 300), verdana(11.25, true));
    m_resaleRights->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette resale = m_resaleRights->palette();
    resale.setColor(QPalette::WindowText, QColor(192, 0, 0));
    resale.setColor(QPalette::Window, Qt::white);
    m_resaleRights->setPalette(resale);
    m_resaleRights->setAutoFillBackground(true);

    m_aboutRule = new QFrame(m_aboutPanel);
    m_aboutRule->setObjectName(QStringLiteral("Line1"));
    m_aboutRule->setFrameStyle(QFrame::HLine | QFrame::Plain);
    m_aboutRule->setLineWidth(1);
    m_aboutRule->setGeometry(twips::toPixels(240), twips::toPixels(3840),
                             twips::toPixels(9480) - twips::toPixels(240), 1);

    m_legalNotice = label(m_aboutPanel, "Label3", QString(), twips::rect(240, 3840, 9255, 1095),
                          sansSerif(8.25, false));

    m_closeAboutButton = commandButton(m_aboutPanel, "Command5", QStringLiteral("X"),
                                       twips::rect(9120, 240, 375, 255), sansSerif(9.75, true));
    describeForAssistiveTechnology();
}

void MainWindow::describeForAssistiveTechnology()
{
    // What a screen reader says where the caption alone would not tell.
    m_closeAboutButton->setAccessibleName(tr("Close About"));
    m_aboutPanel->setAccessibleName(m_aboutHeading->text());
    m_aboutPanel->setAccessibleDescription(m_aboutText->text() + QLatin1Char(' ') + m_resaleRights->text());
    m_newStoreButton->setAccessibleDescription(tr("Discards this store and starts a fresh one"));
    m_aboutButton->setAccessibleDescription(tr("Shows what this program does"));
    m_moneyMakersButton->setAccessibleDescription(tr("Opens a web page in your browser"));
    m_specialOfferButton->setAccessibleDescription(tr("Opens a web page in your browser"));
    m_banner->setAccessibleDescription(tr("Opens a web page in your browser"));
    m_browser->setAccessibleName(tr("Store builder"));
}

void MainWindow::loadAndShow()
{
    load();
    show();
    m_newStoreButton->setFocus(Qt::OtherFocusReason);
}

void MainWindow::load()
{
    m_browser->setVisible(true);
    m_aboutPanel->setVisible(false);

    // Centred on the whole screen, work area included, by the window's outer
    // size; the window system knows the frame once the window exists.
    create();
    QScreen *display = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = display->geometry();
    const float left = twips::centredOrigin(twips::fromPixels(screenRect.width()),
                                            twips::fromPixels(frameGeometry().width()));
    move(screenRect.x() + twips::toPixels(left), pos().y());
    const float top = twips::centredOrigin(twips::fromPixels(screenRect.height()),
                                           twips::fromPixels(frameGeometry().height()));
    move(pos().x(), screenRect.y() + twips::toPixels(top));

    m_browser->writeDocument(composeBuilderPage(m_config.page), WebBrowser::ScrollBars::Hidden);
}

void MainWindow::showAbout()
{
    m_aboutPanel->setVisible(true);
    m_browser->setVisible(false);
    // Into the panel, so that a screen reader says what was opened.
    m_closeAboutButton->setFocus(Qt::OtherFocusReason);
}

void MainWindow::closeAbout()
{
    m_aboutPanel->setVisible(false);
    m_browser->setVisible(true);
    // Back where the panel was opened from.
    m_aboutButton->setFocus(Qt::OtherFocusReason);
}

void MainWindow::openSpecialOffer()
{
    openAddress(linkAddress(m_config.specialOfferHost));
}

void MainWindow::openMoneyMakers()
{
    openAddress(linkAddress(m_config.moneyMakersHost, QStringLiteral("/vip")));
}

void MainWindow::openBanner()
{
    openAddress(linkAddress(m_config.bannerHost));
}

} // namespace quendly
