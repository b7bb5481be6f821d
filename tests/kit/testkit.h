#pragma once

// What the tests and the benchmarks share for driving the real engine.

#include <QPoint>
#include <QString>
#include <QVariant>

class QWebEnginePage;
class QWidget;

// The engine shares its GL context with the widgets; that must be asked for
// before the application object exists (a test's initMain(), or main()).
void prepareEngine();

// A loopback port nobody listens on right now.
quint16 freePort();
// Whether something listens on a loopback port.
bool portTaken(quint16 port);

// Runs script in a page's main world and returns its value. A script that
// has not answered after `timeoutMs` ends the run, naming the script.
QVariant runScript(QWebEnginePage *page, const QString &script, int timeoutMs = 10000);

// The centre of the first element matching a CSS selector, in the page's
// view coordinates.
QPoint elementCentre(QWebEnginePage *page, const QString &selector);
// A real left click at a point of a widget: move, press, release.
void clickAt(QWidget *target, const QPoint &at);
