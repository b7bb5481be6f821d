/*
 * Builds the whole application for a test and hands back its main window once that window is ready
 * for use. The setup is spread over the application's host configuration, options and effects, and
 * two of the effects append to string lists that the test reads afterwards. Scripts and waiting go
 * to the main window the application has at that moment, not to one remembered from the start.
 */
#include "programfixture.h"

#include "mainwindow.h"
#include "previewwindow.h"
#include "webbrowser.h"

#include <QApplication>
#include <QSignalSpy>

using namespace quendly;

namespace {

HostConfig configFor(const ProgramSetup &setup)
{
    HostConfig config = HostConfig::configured();
    if (!setup.previewHost.isEmpty())
        config.page.previewHost = setup.previewHost;
    return config;
}

} // namespace

Program::Program()
    : Program(ProgramSetup())
{
}

// alerts and failures are declared before app, so both lists already exist if an effect is called
// while app is being built.
Program::Program(const ProgramSetup &setup)
    : app(configFor(setup), Application::Options{setup.servicePort, setup.settingsFile},
          Application::Effects{[this](const QString &message) { alerts.append(message); },
                               [this](const QString &error) { failures.append(error); }, setup.chooseSaveFile})
    , form(app.showMainWindow())
{
}

MainWindow *Program::loaded()
{
    form = app.mainWindow();
    QSignalSpy ready(form->browser(), &WebBrowser::documentReady);
    if ((!form->browser()->documentWritten() && !ready.wait(30000)) || !QTest::qWaitForWindowExposed(form))
        qFatal("the main window did not load its page");
    return form;
}

QVariant Program::js(const QString &script) const
{
    return runScript(app.mainWindow()->browser()->page(), script);
}

QList<PreviewWindow *> hiddenPreviewWindows()
{
    QList<PreviewWindow *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<PreviewWindow *>(widget); window && !window->isVisible())
            found.append(window);
    }
    return found;
}
