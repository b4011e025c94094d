// The routing page's port model: one PortRecord per port, the selection steps of the port
// button view, the multi-route request built from a selection, routes and port names.
#pragma once

#include "device/dispatch_targets.h"
#include "routing/port_record.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class BoardStates;

// Also the routing owner of the answer dispatch: route reports and board-state changes arrive
// here, on the UI thread, and the views repaint from the signals.
class RoutingModel : public QObject, public RoutingTarget
{
    Q_OBJECT
public:
    static constexpr uint8_t MultiRouteCommand = 0x94;
    // The crosspoint grid's rows and columns; only routes of its rows concern the video wall.
    static constexpr int GridSize = 16;

    explicit RoutingModel(QObject *parent = nullptr);

    // Reallocates M + N records with default names and types; drops selection and routes.
    void build(int outputs, int inputs);
    // Takes stored names, outputs then inputs, for the ports that have one.
    void applyNames(const QStringList &outputNames, const QStringList &inputNames);

    int outputCount() const { return m_outputs; }
    int inputCount() const { return m_inputs; }
    int portCount() const { return int(m_ports.size()); }
    const std::vector<PortRecord> &ports() const { return m_ports; }
    std::vector<PortRecord> &portsForLayout() { return m_ports; }
    const PortRecord &port(int index) const { return m_ports[size_t(index)]; }
    int outputIndex(int output) const { return output; }
    int inputIndex(int input) const { return m_outputs + input; }
    bool isValidIndex(int index) const { return index >= 0 && index < portCount(); }

    // Route and board-state reports from the device. A route of a port beyond the matrix
    // changes no route but, like every report, refreshes the selection.
    void reportRoute(int output, int input) override;
    void portTypeChanged(PortSide side, int port, int type) override;
    // Reads the new state from the board states; without them the stored flag stays and the
    // views only repaint.
    void portSignalChanged(PortSide side, int port) override;
    // The board states whose signal reports light the ports; they must outlive the model.
    void setBoards(const BoardStates *boards) { m_boards = boards; }
    void setPortType(bool isInput, int number, int code);
    void setPortSignal(bool isInput, int number, bool present);
    // Forgets every signal flag, as after a disconnection. Each output keeps its last route, so
    // the partner highlights and status lines stay; the routes count as unconfirmed until the
    // device reports routes again, and the crosspoints are unlit meanwhile.
    void clearSignals();
    bool routesConfirmed() const { return m_routesConfirmed; }

    SelectionState selectionState() const { return m_state; }
    int selectedPort() const { return m_selected; }
    void click(int index);
    void hoverEnter(int index);
    void hoverLeave(int index);
    void cancel();
    // Builds the 0x94 payload for the current selection, clears the chosen targets it used and
    // ends the selection. The payload goes to send before the views hear of the change, so the
    // frame is queued before anything repaints. False (send not called) with nothing to send.
    bool switchSelection(const std::function<void(const QByteArray &)> &send);
    QString statusText(int index) const;

    QString defaultLabel(int index) const;
    bool hasCustomName(int index) const;
    // What lists show: the name, or "-" for a port without a custom name.
    QString nameForList(int index) const;
    void setName(int index, const QString &name);

    // The port button view's filter: only ports whose number starts with the digits typed, or
    // whose name holds the text (in any case), keep their place. Empty shows every port. The
    // selection stays as it is, hidden or not.
    void setPortFilter(const QString &text);
    const QString &portFilter() const { return m_filter; }
    // Selected ports (the source and the chosen targets) that the filter hides.
    int hiddenSelectionCount() const;

signals:
    // Any flag, route, signal or name changed; the views repaint.
    void portsChanged();
    void selectionChanged();
    // A route was stored (output and input within the matrix).
    void routeReported(int output, int input);
    // A report for one of the grid's rows (output below 16), for the video wall model.
    void wallRouteReported(int output, int input);
    void nameChanged(int index);
    void rebuilt();
    // Which ports the filter shows changed; the port button view lays itself out again.
    void filterChanged();

private:
    void selectAsSource(int index);
    void markPartners(int index, bool PortRecord::*flag);
    QString labelWithName(int index) const;

    std::vector<PortRecord> m_ports;
    int m_outputs = 0;
    int m_inputs = 0;
    SelectionState m_state = SelectionState::None;
    int m_selected = -1;
    const BoardStates *m_boards = nullptr;
    bool m_routesConfirmed = false;
    QString m_filter;
    void applyFilter();
};
