#pragma once

#include <QWebEngineView>

namespace quendly {

class BuilderPage;

// The main window's embedded browser: it shows one document that the host
// writes into it whole, with the page's own scroll bars hidden or shown.
//
// What the window's load sequence asks of its browser component maps here:
// navigate to "about:blank", then write the whole page into that document
// with its own write and leave it open, then set the body's scroll attribute
// to "no" — all three are writeDocument(page, ScrollBars::Hidden).
class WebBrowser final : public QWebEngineView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBrowser)
    // Read by the accessibility guard, which knows no browser class.
    Q_PROPERTY(bool documentWritten READ documentWritten)

public:
    enum class ScrollBars { Shown, Hidden };

    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    BuilderPage *builderPage() const { return m_page; }

    // Replaces whatever is shown with a blank document, parses `html` into it
    // as the document's whole content and leaves it open. A later write
    // supersedes one still under way: only the last is ever reported.
    void writeDocument(const QString &html, ScrollBars scrollBars);
    // Whether the document written last has been parsed and its scripts
    // have run (documentReady has been sent for it).
    bool documentWritten() const { return m_written; }

signals:
    // The document written last has been parsed and its scripts have run.
    void documentReady();
    // The document written last could not be written: the blank document did
    // not load, or the write did not finish.
    void writeFailed(const QString &reason);
    // The component failed in a way the program cannot go on from.
    void failed(const QString &error);
    // A reader should be told `message`: the entry moved to in an open list.
    void announcementRequested(const QString &message);

protected:
    // Editing only: the page cannot be reloaded, left, saved or looked into.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void sendWrite();

    BuilderPage *m_page;
    // Counts writes: a write's answer that comes after a newer write began,
    // or after the browser began to go, is for a document nobody waits for.
    quint64 m_generation = 0;
    bool m_closing = false;
    // The blank document of the current write has loaded and can be written.
    bool m_blankReady = false;
    bool m_writePending = false;
    bool m_written = false;
    QString m_pendingWrite;
    ScrollBars m_scrollBars = ScrollBars::Shown;
};

} // namespace quendly
