#pragma once

#include "composer.h"
#include "testkit.h"

#include <QObject>
#include <QPoint>
#include <QUrl>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace quendly {
class WebBrowser;
}

// Stands in for the desktop's default web browser.
// The address a door file the program gives the user's browser leads to
// (a page that takes the browser on at once); empty if it is none.
QUrl addressBehindDoor(const QUrl &door);

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Catches what would go to the desktop's handler of each scheme.
    explicit UrlCatcher(const QStringList &schemes = {QStringLiteral("http")});
    ~UrlCatcher() override;
    QList<QUrl> urls;

private:
    QStringList m_schemes;

public:
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// What the generation leaves behind, read from the page.
struct Generated
{
    QString code;    // the result area
    QString preview; // the posted field
};

// A JavaScript string literal that stands for exactly these UTF-16 units.
QString jsString(const QString &text);

// The builder page, written into the real browser component in a window of
// the main window's size, driven the way a user or its own script drives it.
class PageFixture
{
public:
    // The window writes the page with its scroll bars off; `keepScrollBars`
    // leaves that step out, to see what it changes.
    explicit PageFixture(const quendly::PageHosts &hosts = quendly::PageHosts::configured(),
                         bool keepScrollBars = false);
    // The window and its browser with nothing written yet, for a test that
    // writes a page of its own (write()).
    struct Unwritten
    {
    };
    explicit PageFixture(Unwritten);
    ~PageFixture();

    // Writes `page` as the window writes the builder page; false if it did
    // not finish within 30 s.
    bool write(const QString &page, bool keepScrollBars = false) const;

    quendly::WebBrowser *browser() const { return m_browser; }
    QWidget *window() const { return m_window.get(); }

    // Runs script in the page and returns its value.
    QVariant js(const QString &script) const;
    QString text(const QString &script) const { return js(script).toString(); }

    // The centre of an element, in the browser's coordinates.
    QPoint centreOf(const QString &selector) const;
    // A real left click on an element, through the engine's input path.
    void click(const QString &selector) const;
    // Real key presses into whatever has the page's focus.
    void type(const QString &keys) const;
    // Picks an option of a select as a user does: focus it and use the keyboard.
    void choose(const QString &selectName, const QString &value) const;

    // Sets a field's value as script does; the value may hold any UTF-16 unit.
    void setValue(const QString &name, const QString &value) const;
    // Chooses a select's option by value and fires its change handler.
    void select(const QString &name, const QString &value) const;
    // Presses "Generate HTML Code" with a real click (the code window must be
    // closed, as it covers the button) and waits for the code window, with the
    // keyboard in it, or an alert.
    Generated generate();

    QStringList alerts;
    QStringList scriptErrors;

private:
    std::unique_ptr<QWidget> m_window;
    quendly::WebBrowser *m_browser;
};
