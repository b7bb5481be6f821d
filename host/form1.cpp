#include "form1.h"

#include "bannerpicture.h"
#include "builderpage.h"
#include "composer.h"
#include "fatalerror.h"
#include "links.h"
#include "twips.h"
#include "webbrowser.h"

#include <QFrame>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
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

const QCursor &handCursor()
{
    static const QCursor cursor(QPixmap(QStringLiteral(":/host/hand.png")), 13, 5);
    return cursor;
}

// A push button that a focused Return or keypad Enter clicks, as Space does;
// Qt's own does so only for a dialog's default buttons.
class CommandButton final : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Taken here, so that it reaches no other button.
            event->accept();
            if (!event->isAutoRepeat())
                animateClick();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

QPushButton *pushButton(QWidget *parent, const char *name, const QString &caption,
                        const QRect &twipsRect, const QFont &font)
{
    auto *button = new CommandButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(twipsRect);
    button->setFont(font);
    button->setCursor(handCursor());
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &twipsRect,
              const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(twipsRect);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The run of blanks pushes the maker's name towards the right of the title bar.
const QString Form1::caption = QStringLiteral("Quendly  (V:2.3)") + QString(38, QLatin1Char(' '))
                               + QStringLiteral("Orlamby") + QString(5, QLatin1Char(' '));

Form1::Form1(const HostConfig &config)
    : QWidget(nullptr, Qt::Window)
    , m_config(config)
{
    // The layout was drawn with Windows fonts; where they are missing, fonts
    // of nearly the same metrics stand in.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
        return true;
    }();
    Q_UNUSED(substituted);
    setObjectName(QStringLiteral("Form1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowIcon(QIcon(QStringLiteral(":/host/quendly.ico")));
    setFont(sansSerif(8.25, false));
    resize(twips::toPixels(9645), twips::toPixels(6390));
    createControls();
    createAboutPanel();

    const QList<QWidget *> stops = tabStops();
    for (qsizetype i = 0; i + 1 < stops.size(); ++i)
        setTabOrder(stops[i], stops[i + 1]);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Picture1, &BannerPicture::clicked, this, &Form1::Picture1_Click);
    connect(WebBrowser1, &WebBrowser::failed, this, &reportFatalError);
}

QList<QWidget *> Form1::tabStops() const
{
    // Keyboard focus runs along the button row, into the page, to the panel's
    // close button and on to the banner, and round again.
    return {Command2, Command1, Command4, Command3, WebBrowser1, Command5, Picture1};
}

bool Form1::focusNextPrevChild(bool next)
{
    // Qt's focus chain cannot hold this order once the engine puts its render
    // widget into it, and the page hands the focus back through here when Tab
    // leaves its last field; so the next stop is found in the order itself.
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

void Form1::createControls()
{
    const QFont buttonFont = sansSerif(8.25, true);
    Command2 = pushButton(this, "Command2", QStringLiteral("Build a new Store"),
                          twips::rect(120, 50, 1815, 255), buttonFont);
    Command1 = pushButton(this, "Command1", QStringLiteral("About"),
                          twips::rect(2280, 50, 855, 255), buttonFont);
    Command4 = pushButton(this, "Command4", QStringLiteral("Ready-Made Money Makers"),
                          twips::rect(4080, 50, 3000, 255), buttonFont);
    Command3 = pushButton(this, "Command3", QStringLiteral("Special Offer"),
                          twips::rect(7440, 50, 1680, 255), buttonFont);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setGeometry(twips::rect(0, 360, 9615, 5055));
    Frame1->hide();

    WebBrowser1 = new WebBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(twips::rect(0, 380, 9645, 5055));

    Picture1 = new BannerPicture(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twips::rect(1320, 5500, 7095, 855));
    Picture1->setCursor(handCursor());
}

void Form1::createAboutPanel()
{
    Label1 = label(Frame1, "Label1", QStringLiteral("About this Software"),
                   twips::rect(3000, 120, 3615, 375), verdana(14.25, true, true));
    QPalette heading = Label1->palette();
    heading.setColor(QPalette::WindowText, QColor(0, 0, 192));
    Label1->setPalette(heading);

    Label2 = label(Frame1, "Label2",
                   QStringLiteral("This Software will help you to create an online store on Facebook page very easily.  "
                                  "When you enter your Ebay or Amazon Affiliate Ids, keywords and choose a relevant "
                                  "product category, this tool will generate the HTML Code to copy and paste into "
                                  "Facebook page.  Please refer the Video turorial for more details. "),
                   twips::rect(240, 600, 9135, 1095), verdana(9.75, false));

    Label5 = label(Frame1, "Label5", QStringLiteral("Software with Master Resale Rights"),
                   twips::rect(1680, 2280, 6255, 300), verdana(11.25, true));
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette resale = Label5->palette();
    resale.setColor(QPalette::WindowText, QColor(192, 0, 0));
    resale.setColor(QPalette::Window, Qt::white);
    Label5->setPalette(resale);
    Label5->setAutoFillBackground(true);

    Line1 = new QFrame(Frame1);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameStyle(QFrame::HLine | QFrame::Plain);
    Line1->setLineWidth(1);
    Line1->setGeometry(twips::toPixels(240), twips::toPixels(3840),
                       twips::toPixels(9480) - twips::toPixels(240), 1);

    Label3 = label(Frame1, "Label3", QString(), twips::rect(240, 3840, 9255, 1095), sansSerif(8.25, false));

    Command5 = pushButton(Frame1, "Command5", QStringLiteral("X"), twips::rect(9120, 240, 375, 255),
                          sansSerif(9.75, true));
}

Form1 *Form1::showNew(const HostConfig &config)
{
    auto *form = new Form1(config);
    form->Form_Load();
    form->show();
    form->Command2->setFocus(Qt::OtherFocusReason);
    return form;
}

void Form1::Form_Load()
{
    WebBrowser1->setVisible(true);
    Frame1->setVisible(false);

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

    const QString page = composeBuilderPage(m_config.page);
    WebBrowser1->navigate2(QUrl(QStringLiteral("about:blank")));
    WebBrowser1->document().write(page);
    WebBrowser1->document().body().setScroll(QStringLiteral("no"));
}

void Form1::Command1_Click()
{
    Frame1->setVisible(true);
    WebBrowser1->setVisible(false);
}

void Form1::Command5_Click()
{
    Frame1->setVisible(false);
    WebBrowser1->setVisible(true);
}

void Form1::Command2_Click()
{
    // For a moment no window is left; that must not end the program.
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
    deleteLater();
    Form1 *fresh = showNew(m_config);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    emit replaced(fresh);
}

void Form1::Command3_Click()
{
    openAddress(linkAddress(m_config.specialOfferHost));
}

void Form1::Command4_Click()
{
    openAddress(linkAddress(m_config.moneyMakersHost, QStringLiteral("/vip")));
}

void Form1::Picture1_Click()
{
    openAddress(linkAddress(m_config.bannerHost));
}

} // namespace quendly
