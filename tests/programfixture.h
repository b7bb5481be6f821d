#pragma once

#include "application.h"
#include "testkit.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <QVariant>

namespace quendly {
class MainWindow;
class PreviewWindow;
}

// The preview windows that are made but not shown (one made ready for the
// next preview).
QList<quendly::PreviewWindow *> hiddenPreviewWindows();

// What a test's program is set up with; unset, as configured.
struct ProgramSetup
{
    // The preview host the builder page posts to.
    QString previewHost;
    // The port the program's private preview service asks for.
    quint16 servicePort = 0;
    // Where the user's own IDs are kept.
    QString settingsFile;
    // Stands for the file dialog of "Save as web page…".
    std::function<QString(QWidget *parent, const QString &suggested)> chooseSaveFile;
};

// The program as main() runs it, with its main window shown. Alerts and the
// failures it cannot go on from are recorded, not shown.
class Program
{
public:
    Program();
    explicit Program(const ProgramSetup &setup);

    QStringList alerts;
    QStringList failures;
    quendly::Application app;
    quendly::MainWindow *form;

    // Waits until the current main window has written its page and is on
    // the screen; ends the test run if it never does.
    quendly::MainWindow *loaded();
    // Runs script in the current main window's page.
    QVariant js(const QString &script) const;
};
