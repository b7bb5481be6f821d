#pragma once

#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

namespace quendly {

// A plain top-level browser window for pages the builder page opens, such as
// the store preview. Closing it frees it and leaves the program running.
class PreviewWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewWindow)

public:
    explicit PreviewWindow(QWebEngineProfile *profile, QWidget *parent = nullptr);

    QWebEngineView *view() const { return m_view; }

private:
    QWebEngineView *m_view;
};

} // namespace quendly
