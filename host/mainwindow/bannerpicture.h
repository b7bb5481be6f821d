#pragma once

#include <QImage>
#include <QWidget>

namespace quendly {

// The banner under the browser: the first frame of the banner image, drawn
// unscaled from the top-left corner and clipped to the box. It is a link: a
// click, or Return or Space while it has the focus, opens it.
class BannerPicture final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BannerPicture)

public:
    explicit BannerPicture(QWidget *parent = nullptr);

    // The text the picture shows, for whoever cannot see it.
    static const QString text;

    // Opens the link, as a click does.
    Q_INVOKABLE void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QImage m_image;
    bool m_pressed = false;
};

} // namespace quendly
