#pragma once

#include <QWebEnginePage>

namespace bench {

// The end point every start-up and rebuild is timed to: the first frame the
// engine draws after a page has loaded, taken as two animation frames after
// the load, reported by a script in a world of its own.
class FrameAfterLoad
{
public:
    // Watches `page` for its next successful load, or, with `onLoad` false,
    // waits for loaded() to be called.
    explicit FrameAfterLoad(QWebEnginePage *page, bool onLoad = true);
    ~FrameAfterLoad();

    void loaded();
    // Runs the event loop until the frame is drawn; false on a time-out.
    bool wait(int timeoutMs = 60000);

private:
    QWebEnginePage *m_page;
    QMetaObject::Connection m_connection;
    int m_id;
};

// Blocks until standard input ends, so that whoever started this process can
// look at it while it stands still, and then returns 0.
int waitForEndOfInput();

} // namespace bench
