#include "workarounds.h"

#include "logging.h"

#include <QStringList>

#include <cstring>

namespace quendly {
namespace {

using Kind = WorkaroundKind;

const std::initializer_list<Workaround> table = {
    {"blank-write", Kind::EngineFault, "builder/webbrowser.cpp",
     "unreported. QWebEnginePage::load(about:blank) followed at once by runJavaScript(\"document.open(); "
     "document.write(...)\") writes into the document that is about to be replaced: the page shows nothing.",
     "6.4.2"},
    {"lost-write", Kind::EngineFault, "builder/webbrowser.cpp",
     "unreported. A runJavaScript() whose render process ends while it runs never calls its callback: run "
     "\"while (true) {}\", kill the render process, and wait.",
     "6.4.2"},
    {"closing-answer", Kind::EngineFault, "builder/webbrowser.cpp",
     "unreported. Deleting a page while a runJavaScript() is under way calls its callback, with an invalid "
     "QVariant, from inside the page's destructor.",
     "6.4.2"},
    {"render-widget-input", Kind::EngineFault, "builder/webbrowser.cpp, previewwindow/previewview.cpp, "
     "a11y/workarounds/readerwatch.cpp",
     "unreported. QWebEngineView never sees its input: mouse and key events go to the render widget the engine "
     "makes as the view's child, and remakes; an event filter on the view sees no click in the page.",
     "6.4.2"},
    {"focus-chain", Kind::EngineFault, "mainwindow/mainwindow.cpp",
     "unreported. QWidget::setTabOrder() cannot hold a QWebEngineView's place in a window's focus chain: the "
     "engine puts its render widget into the chain where it makes it, so Tab from the view's neighbour skips "
     "it or Tab from it goes elsewhere.",
     "6.4.2"},
    {"list-value", Kind::EngineFault, "scripts/accessibility.js",
     "unreported. A <select>'s accessible object (an AT-SPI combo box) has no value and sends nothing when "
     "its chosen entry changes: a reader says nothing of the choice.",
     "6.4.2"},
    {"hidden-list", Kind::EngineFault, "scripts/accessibility.js",
     "unreported. The entries of a <select> hidden by visibility:hidden, with aria-hidden=\"true\" or without, "
     "are in the accessibility tree as menu items with no name and no list around them: a view given "
     "<select style=\"visibility:hidden\"> with three <option>s shows, read over AT-SPI, three nameless menu "
     "items and no combo box. An inert list has none, and neither has one whose entries are role=\"none\" "
     "(the remedy here, as inert restyles the list); role=\"none\" on the list or aria-hidden on its entries "
     "does not help.",
     "6.4.2"},
    {"open-list", Kind::EngineFault, "a11y/workarounds/openlist.cpp, a11y/workarounds/readerwatch.cpp",
     "unreported. While a <select>'s popup is open, moving in it sends no accessibility event (no focus, no "
     "selection); only the selected mark in the accessibility tree moves.",
     "6.4.2"},
    {"focus-report", Kind::EngineFault, "a11y/workarounds/enginefocusfilter.cpp",
     "unreported. Tab into a page reports the focus on the control and then on its document, which says it is "
     "not focused; a text field's caret or selection is reported before its focus.",
     "6.4.2"},
    {"refocus", Kind::EngineFault, "a11y/workarounds/readerwatch.cpp",
     "unreported. A window active again with the keyboard in a page (after an alert) reports the focus on the "
     "view alone: a reader names no control.",
     "6.4.2"},
    {"text-at-end", Kind::EngineFault, "a11y/workarounds/atspitextguard.cpp",
     "unreported. AT-SPI GetTextAtOffset(characterCount, word start) on a web text field never returns: Qt's "
     "default boundary search spins, and the program answers nothing more.",
     "6.4.2"},
    {"attribute-run", Kind::EngineFault, "a11y/workarounds/atspitextguard.cpp",
     "unreported. AT-SPI GetAttributeRun at any offset of a web text answers the empty run (offset, offset): "
     "a reader that joins runs drops each line's last character.",
     "6.4.2"},
    {"preview-clipboard", Kind::EngineFault, "scripts/no-clipboard.js, previewwindow/previewprofile.cpp",
     "unreported. With JavascriptCanAccessClipboard off, a page's click handler still writes the clipboard "
     "with document.execCommand(\"copy\").",
     "6.4.2"},
    {"written-busy", Kind::Shim, "a11y/workarounds/atspitextguard.cpp",
     "A document written with document.write() and left open, as the builder's page always is, is loading "
     "for the engine, which tells a reader it is busy; for the user it is ready once written.",
     "6.4.2"},
    {"reader-env", Kind::Shim, "app/startupcheck.cpp",
     "The engine gives screen readers no web content unless QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY is set; "
     "the builder page is the program's working part.",
     "6.4.2"},
    {"text-range", Kind::Shim, "scripts/text-range.js",
     "The page's script copies with an old browser's createTextRange().execCommand(\"Copy\"), which no "
     "current engine has.",
     "6.4.2"},
    {"scroll-attribute", Kind::Shim, "scripts/scroll-bars.js",
     "The window hides the page's scroll bars with an old browser's body scroll attribute, which no current "
     "engine reads.",
     "6.4.2"},
    {"standard-font", Kind::Shim, "builder/builderpage.cpp",
     "The page is drawn in Verdana; where the desktop has none, the engine's fallback is a serif face, and the "
     "desktop's sans face reads as the page was drawn.",
     "6.4.2"},
    {"window-requests", Kind::Shim, "previewwindow/windowrequest.cpp",
     "A window a preview asks for (window.open, target=\"_blank\", a form) is offered to the user's browser; "
     "the engine tells whether the request was a form only to a page made for the window's first navigation.",
     "6.4.2"},
};

const QSet<QByteArray> &switchedOffThisRun()
{
    static const QSet<QByteArray> off = workaroundsSwitchedOff(qgetenv("QUENDLY_WORKAROUNDS_OFF"));
    return off;
}

} // namespace

const std::initializer_list<Workaround> &workarounds()
{
    return table;
}

const Workaround *workaround(const char *id)
{
    for (const Workaround &entry : table) {
        if (std::strcmp(entry.id, id) == 0)
            return &entry;
    }
    return nullptr;
}

bool workaroundOn(const char *id)
{
    Q_ASSERT_X(workaround(id), "workaroundOn", id);
    return !switchedOffThisRun().contains(QByteArray(id));
}

QSet<QByteArray> workaroundsSwitchedOff(const QByteArray &value, QStringList *unknown)
{
    QSet<QByteArray> off;
    for (const QByteArray &part : value.split(',')) {
        const QByteArray id = part.trimmed();
        if (id.isEmpty())
            continue;
        if (workaround(id.constData()))
            off.insert(id);
        else if (unknown)
            unknown->append(QString::fromUtf8(id));
    }
    return off;
}

bool workaroundDueForCheck(const Workaround &entry, const QVersionNumber &running)
{
    return entry.kind == WorkaroundKind::EngineFault
           && QVersionNumber::fromString(QLatin1String(entry.checkedOn)) < running;
}

void reportWorkarounds(const QVersionNumber &running)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    QStringList unknown;
    const QSet<QByteArray> off = workaroundsSwitchedOff(qgetenv("QUENDLY_WORKAROUNDS_OFF"), &unknown);
    if (!unknown.isEmpty())
        qCWarning(lcHost).noquote() << "QUENDLY_WORKAROUNDS_OFF names no workaround:" << unknown.join(QLatin1String(", "));
    if (!off.isEmpty()) {
        QStringList ids;
        for (const QByteArray &id : off)
            ids.append(QString::fromLatin1(id));
        ids.sort();
        qCWarning(lcHost).noquote() << "workarounds switched off for this run:" << ids.join(QLatin1String(", "));
    }
    QStringList due;
    for (const Workaround &entry : table) {
        if (workaroundDueForCheck(entry, running))
            due.append(QLatin1String(entry.id));
    }
    if (!due.isEmpty())
        qCInfo(lcHost).noquote() << "the engine" << running.toString()
                                 << "is newer than the one these workarounds were checked on; their canaries "
                                    "(ctest -L canary) say whether each is still needed:"
                                 << due.join(QLatin1String(", "));
}

} // namespace quendly
