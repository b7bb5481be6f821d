#pragma once

#include <QWebEngineView>

namespace quendly {

class BuilderPage;

// The embedded browser component of the main window, with the few operations
// the window relies on: show or hide it, navigate to a blank document, write
// one whole document into it, and switch its scroll bars off.
class WebBrowser final : public QWebEngineView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBrowser)

public:
    class Body
    {
    public:
        // "no" removes the page's scroll bars; any other value shows them.
        void setScroll(const QString &value);

    private:
        friend class WebBrowser;
        explicit Body(WebBrowser *browser) : m_browser(browser) {}
        WebBrowser *m_browser;
    };

    class Document
    {
    public:
        // Parses the text as the document's whole content. The document is
        // left open; nothing is written after it.
        void write(const QString &html);
        Body body() const { return Body(m_browser); }

    private:
        friend class WebBrowser;
        explicit Document(WebBrowser *browser) : m_browser(browser) {}
        WebBrowser *m_browser;
    };

    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    BuilderPage *builderPage() const { return m_page; }

    void navigate2(const QUrl &url);
    Document document();

signals:
    // The document written last has been parsed and its scripts have run.
    void documentReady();
    // The component failed in a way the program cannot go on from.
    void failed(const QString &error);

protected:
    // Editing only: the page cannot be reloaded, left, saved or looked into.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void sendWrite();
    QString scrollScript() const;

    BuilderPage *m_page;
    // The blank document navigate2() asked for has loaded and can be written.
    bool m_blankReady = false;
    bool m_writePending = false;
    QString m_pendingWrite;
    bool m_hideScrollBars = false;
};

} // namespace quendly
