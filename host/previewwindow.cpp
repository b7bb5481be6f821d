#include "previewwindow.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace quendly {

PreviewWindow::PreviewWindow(QWebEngineProfile *profile, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_view(new QWebEngineView(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else is left running for a window the user closes last.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Quendly"));
    m_view->setPage(new QWebEnginePage(profile, m_view));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(800, 600);
    connect(m_view, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
}

} // namespace quendly
