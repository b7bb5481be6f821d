// The floor the program is measured against: a bare engine view in a window
// of the program's size, built from Qt alone (none of the program's code or
// libraries), reporting the same end point the program does.
//
//   quendly-bare blank               shows about:blank, says "ready", waits
//   quendly-bare page FILE           the same, given the page in FILE (UTF-8)
//   quendly-bare rebuild FILE        in one process, for each line read: a new
//                                    window and view writing the page; prints
//                                    the time it took (ms), until input ends
#include "frames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// A window of the program's size with a view where the program has its browser.
struct BareWindow
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWebEngineView *view = new QWebEngineView(window.get());

    BareWindow()
    {
        window->resize(643, 426);
        view->setGeometry(0, 25, 643, 337);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    QString page;
    if (mode != QLatin1String("blank")) {
        QFile file(args.value(1));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        page = QString::fromUtf8(file.readAll());
    }

    if (mode == QLatin1String("rebuild")) {
        // One rebuild a line, so that the program's rebuilds and these take
        // turns; between them this process's event loop runs, as the
        // program's does while it waits.
        std::unique_ptr<BareWindow> current;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char line[64];
            if (!std::fgets(line, sizeof line, stdin)) {
                app.quit();
                return;
            }
            input.setEnabled(false);
            QElapsedTimer clock;
            clock.start();
            auto fresh = std::make_unique<BareWindow>();
            bench::FrameAfterLoad frame(fresh->view->page());
            fresh->view->setHtml(page, QUrl(QStringLiteral("about:blank")));
            fresh->window->show();
            // The old window goes once the event loop runs, as the program's does.
            if (current)
                current->window.release()->deleteLater();
            if (!frame.wait()) {
                app.exit(1);
                return;
            }
            out << clock.nsecsElapsed() / 1e6 << Qt::endl;
            current = std::move(fresh);
            input.setEnabled(true);
        });
        return app.exec();
    }

    BareWindow bare;
    bench::FrameAfterLoad frame(bare.view->page());
    if (mode == QLatin1String("blank"))
        bare.view->load(QUrl(QStringLiteral("about:blank")));
    else
        bare.view->setHtml(page, QUrl(QStringLiteral("about:blank")));
    bare.window->show();
    if (!frame.wait())
        return 1;
    out << "ready" << Qt::endl;
    return bench::waitForEndOfInput();
}
