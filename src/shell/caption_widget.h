// The main window's own caption: a 34-pixel band with the caption picture, the application
// name and the close, maximize and minimize buttons; dragging it moves the frameless window.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <array>

class CaptionWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BandHeight = 34;
    static constexpr int ButtonWidth = 34;
    static constexpr int ButtonHeight = 26;
    static constexpr int ButtonTop = 4;
    static constexpr int EmblemSide = 30;

    enum Button { NoButton = 0, CloseButton = 1, MaximizeButton = 2, MinimizeButton = 3 };

    explicit CaptionWidget(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    // Button i stands at x = width - 42 - 34 (i - 1), y = 4.
    QRect buttonRect(Button button) const;
    Button buttonAt(QPoint position) const;
    Button hoveredButton() const { return m_hovered; }

signals:
    void closeClicked();
    void maximizeClicked();
    void minimizeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(Button button);
    // (Re)paints the caption picture and the button pictures for this device pixel ratio.
    void paintPictures(qreal ratio);

    QString m_title;
    QPixmap m_picture;
    qreal m_pictureRatio = 1.0;
    std::array<std::array<QPixmap, 2>, 3> m_buttonPictures; // [button - 1][hovered]
    Button m_hovered = NoButton;
};
