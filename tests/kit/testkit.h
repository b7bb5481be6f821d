#pragma once

// What the tests and the benchmarks share for driving the real engine.

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QTest>
#include <QString>
#include <QVariant>

class QWebEnginePage;
class QWidget;

// The engine shares its GL context with the widgets; that must be asked for
// before the application object exists (a test's initMain(), or main()).
// Settings go to Qt's test folders.
void prepareEngine();

// A loopback port nobody listens on right now.
quint16 freePort();
// Whether something listens on a loopback port.
bool portTaken(quint16 port);

// Runs script in a page's world (its main world unless told) and returns its
// value. A script that has not answered after `timeoutMs` ends the run,
// naming the script.
QVariant runScript(QWebEnginePage *page, const QString &script, int timeoutMs = 10000, quint32 worldId = 0);

// The centre of the first element matching a CSS selector, in the page's
// view coordinates.
QPoint elementCentre(QWebEnginePage *page, const QString &selector);
// A real left click at a point of a widget: move, press, release.
void clickAt(QWidget *target, const QPoint &at);
// Waits until a page takes the mouse, by moving it over `target` (the
// widget that takes the page's input) until a move reaches the page. Until
// a newly loaded page's first paint has reached the screen, the engine drops
// what is pressed in it without a trace; its title, its layout or its
// scripts having run do not say that it has. False if no move reached it
// within `timeoutMs`.
bool waitUntilPageTakesInput(QWidget *target, QWebEnginePage *page, int timeoutMs = 20000);

// Where two long texts first differ, with some context of each, for a test's
// failure message; empty when they are equal. QCOMPARE cuts long strings
// short, so a change in the middle of a template would show two lines alike.
QString textDifference(const QString &actual, const QString &expected);

// Compares two texts and, where they differ, fails the test with the first
// differing position and its context.
#define QUENDLY_COMPARE_TEXT(actual, expected)                                                                     \
    do {                                                                                                           \
        const QString difference_ = textDifference((actual), (expected));                                         \
        if (!difference_.isEmpty()) {                                                                              \
            QTest::qFail(qPrintable(QStringLiteral(#actual " and " #expected " differ: ") + difference_), __FILE__, \
                         __LINE__);                                                                                \
            return;                                                                                                \
        }                                                                                                          \
    } while (false)
