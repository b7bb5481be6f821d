#pragma once

#include <QImage>
#include <QWidget>

namespace quendly {

// The banner under the browser: the first frame of the banner image, drawn
// unscaled from the top-left corner and clipped to the box. A click on it is
// the only thing it reacts to.
class BannerPicture final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerPicture)

public:
    explicit BannerPicture(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    bool m_pressed = false;
};

} // namespace quendly
