#pragma once

#include "hostconfig.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace quendly {

class BannerPicture;
class WebBrowser;

// The main window: a row of buttons, the browser that holds the builder page,
// the About panel in the browser's place, and the banner underneath. Controls
// carry their designer names as object names.
class Form1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    static const QString caption;

    // Loads a window (its load sequence writes a fresh builder page) and shows it.
    static Form1 *showNew(const HostConfig &config);

    WebBrowser *browser() const { return WebBrowser1; }

signals:
    // "Build a new Store" replaced this window with a fresh one.
    void replaced(Form1 *fresh);

private:
    explicit Form1(const HostConfig &config);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Picture1_Click();

    QList<QWidget *> tabStops() const;
    bool focusNextPrevChild(bool next) override;
    void createControls();
    void createAboutPanel();

    const HostConfig m_config;

    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QPushButton *Command4;
    QPushButton *Command5;
    QFrame *Frame1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label5;
    QFrame *Line1;
    BannerPicture *Picture1;
    WebBrowser *WebBrowser1;
};

} // namespace quendly
