// The port button view for large matrices: every port is one button, inputs above outputs.
// The whole view is one painted widget so that it stays fast up to 255 x 255 ports.
#pragma once

#include "routing/port_button_layout.h"

#include <QWidget>
#include <vector>

class RoutingModel;

class PortButtonView : public QWidget
{
    Q_OBJECT
public:
    explicit PortButtonView(RoutingModel &model, QWidget *parent = nullptr);

    // Places the buttons for the current matrix size, in no more width than maxWidth (0: the
    // columns of the size table, however wide); later rebuilds keep the limit.
    void relayout(int maxWidth);
    void relayout() { relayout(m_maxWidth); }
    const PortButtonLayout &layout() const { return m_layout; }
    // The port under a point, or -1.
    int portAt(QPoint position) const;
    QRect buttonRect(int index) const;
    QSize sizeHint() const override;

signals:
    // A click on a port that the click guard admitted is applied by the page.
    void portClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintButton(QPainter &painter, int index);
    void setHovered(int index);

    RoutingModel &m_model;
    PortButtonLayout m_layout;
    int m_maxWidth = 0;
    int m_hovered = -1;
    // The ports that have a place, in their order: the slots of the input and output blocks.
    std::vector<int> m_shownInputs;
    std::vector<int> m_shownOutputs;
};
