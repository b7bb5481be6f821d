#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace quendly {

// Workarounds refocus and open-list (workarounds.h): what a reader is told
// of a web view that the engine does not tell. When the window is active
// again with the keyboard in the page (after an alert, a preview, a new
// store), the control that has the focus in the page is reported once more;
// while one of the page's lists is open, the entry the user moves to is
// asked to be announced. Only while a reader is listening. The view's input
// reaches its render widgets, which are watched as the engine makes them.
class ReaderWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReaderWatch)

public:
    explicit ReaderWatch(QWidget *view);

signals:
    // A reader should be told `message`: the entry moved to in an open list.
    void announcementRequested(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tellOpenListEntry();

    QWidget *m_view;
    // The open list's entry a reader was told of last; none while no list
    // is open.
    QString m_toldEntry;
};

} // namespace quendly
