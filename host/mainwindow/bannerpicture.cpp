#include "bannerpicture.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace quendly {

const QString BannerPicture::text =
    QStringLiteral("Quendly \u2014 Your online store on Facebook in minutes \u2014 eBay + Amazon");

BannerPicture::BannerPicture(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(text);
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
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void BannerPicture::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton
                       && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

} // namespace quendly

namespace quendly {

void BannerPicture::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quendly
