// The crosspoint grid of the routing page for matrices up to 16 x 16: rows are outputs, columns
// inputs, with numbered headers, signal lamps and name edits. Cells are painted by this one
// widget; only the 32 name edits are child widgets.
#pragma once

#include "routing/routing_model.h"

#include <QWidget>
#include <array>
#include <functional>

class DeviceState;
class QLineEdit;

class CrosspointGridView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int GridSize = RoutingModel::GridSize;
    static constexpr int PitchX = 50;
    static constexpr int PitchY = 23;
    static constexpr int FirstCrosspointId = 10001;
    static constexpr int FirstOutputHeaderId = 10257;
    static constexpr int FirstInputHeaderId = 10273;
    static constexpr int FirstOutputEditId = 10289;
    static constexpr int FirstInputEditId = 10305;

    explicit CrosspointGridView(RoutingModel &model, QWidget *parent = nullptr);

    // Until the device has answered no crosspoint and no lamp is lit; without a device state
    // nothing is. It must outlive the view.
    void setDevice(const DeviceState *device) { m_device = device; }

    // Shows the rows and columns of the current matrix size and takes names and lamps anew.
    void refill();

    QRect crosspointRect(int output, int input) const;
    QRect outputHeaderRect(int output) const;
    QRect inputHeaderRect(int input) const;
    bool isCrosspointLit(int output, int input) const;
    bool isLampLit(bool isInput, int number) const;
    QLineEdit *nameEdit(bool isInput, int number) const;
    int visibleOutputs() const;
    // Keyboard routing: the focus cell (x the input, y the output), {-1, -1} while there is none.
    // The first move puts it on the first crosspoint; later moves stay inside the grid. Space or
    // Enter over the grid then switches it as a click does.
    QPoint focusCell() const { return m_focusCell; }
    void moveFocusCell(int outputStep, int inputStep);
    int visibleInputs() const;
    QSize sizeHint() const override;

signals:
    void crosspointClicked(int output, int input);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPoint cellAt(QPoint position) const;
    void paintHeader(QPainter &painter, QRect rect, int number, bool lit);
    void nameEdited(bool isInput, int number, const QString &text);

    RoutingModel &m_model;
    const DeviceState *m_device = nullptr;
    std::array<QLineEdit *, GridSize> m_outputEdits{};
    std::array<QLineEdit *, GridSize> m_inputEdits{};
    QPoint m_hoverCell{-1, -1};
    QPoint m_focusCell{-1, -1};
    bool m_refilling = false;
};
