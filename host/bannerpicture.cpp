/*
 * Draws one image at its own size and turns a left press and release inside the box into
 * clicked().
 */
#include "bannerpicture.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace quendly {

BannerPicture::BannerPicture(QWidget *parent)
    : QWidget(parent)
{
    // The banner is still: only its first, complete frame is shown.
    QImageReader reader(QStringLiteral(":/host/banner.gif"));
    m_image = reader.read();
    setFocusPolicy(Qt::StrongFocus);
}

void BannerPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.drawImage(QPoint(0, 0), m_image);
}

void BannerPicture::mousePressEvent(QMouseEvent *event)
{
    // Each press overwrites the flag, so a right press while the left button is down cancels the
    // click.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void BannerPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // The release arrives here even after the pointer has left the box, hence the position test.
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

} // namespace quendly
