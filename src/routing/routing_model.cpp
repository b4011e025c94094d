// The routing page's port model: selection steps, multi-route payload, routes and names.
#include "routing/routing_model.h"

#include "device/board_states.h"
#include "routing/port_names.h"

RoutingModel::RoutingModel(QObject *parent) : QObject(parent) {}

// Lays out the records with the outputs first and the inputs after them: for 16 outputs and 8
// inputs, index 18 is input 2. Negative sizes count as 0. Earlier names, routes and marks are
// dropped, so names have to be applied again after a build.
void RoutingModel::build(int outputs, int inputs)
{
    m_outputs = qMax(0, outputs);
    m_inputs = qMax(0, inputs);
    m_ports.assign(size_t(m_outputs + m_inputs), PortRecord{});
    for (int i = 0; i < portCount(); ++i) {
        PortRecord &port = m_ports[size_t(i)];
        port.isInput = i >= m_outputs;
        port.number = port.isInput ? i - m_outputs : i;
        port.name = defaultPortLabel(port.isInput, port.number);
    }
    // The old selection may point past the end of the new list, so it is reset before any signal
    // goes out. The filter text survives and is applied to the new labels.
    m_state = SelectionState::None;
    m_selected = -1;
    m_routesConfirmed = false;
    applyFilter();
    emit rebuilt();
    emit portsChanged();
}

// A list shorter than its side leaves the remaining names alone, and surplus entries are ignored.
// nameChanged is not emitted here, unlike in setName().
void RoutingModel::applyNames(const QStringList &outputNames, const QStringList &inputNames)
{
    for (int i = 0; i < m_outputs && i < outputNames.size(); ++i)
        m_ports[size_t(i)].name = clampPortName(outputNames[i]);
    for (int i = 0; i < m_inputs && i < inputNames.size(); ++i)
        m_ports[size_t(m_outputs + i)].name = clampPortName(inputNames[i]);
    applyFilter();
    emit portsChanged();
}

// A route outside the matrix changes no record, yet it may still be passed on for the wall and
// still refreshes the selection.
void RoutingModel::reportRoute(int output, int input)
{
    if (output >= 0 && input >= 0 && output < m_outputs && input < m_inputs) {
        m_ports[size_t(output)].currentInput = input;
        m_routesConfirmed = true;
        emit routeReported(output, input);
    }
    // The wall's report is bounded by GridSize rather than by the matrix, so it can go out for an
    // output the model has no record of.
    if (output >= 0 && output < GridSize && input >= 0)
        emit wallRouteReported(output, input);
    // Every report re-selects the source so its partners follow the routes and chosen targets
    // are dropped; without a selection only the reported port changed, which routeReported
    // already tells the views.
    for (int i = 0; i < portCount(); ++i) {
        // The source mark outlives switchSelection(), so a report arriving afterwards puts the
        // selection state back. selectAsSource() clears the other ports' marks, which leaves one
        // source at most, and the loop can stop there.
        if (m_ports[size_t(i)].sourceSelected) {
            m_state = SelectionState::None;
            selectAsSource(i);
            m_selected = i;
            emit selectionChanged();
            emit portsChanged();
            break;
        }
    }
}

// Ports outside the matrix are ignored. Inputs and outputs keep their type in separate fields of
// the record, so the side decides which one is written.
void RoutingModel::setPortType(bool isInput, int number, int code)
{
    const int limit = isInput ? m_inputs : m_outputs;
    if (number < 0 || number >= limit)
        return;
    PortRecord &port = m_ports[size_t(isInput ? inputIndex(number) : outputIndex(number))];
    (isInput ? port.inputType : port.outputType) = code;
    emit portsChanged();
}

void RoutingModel::portTypeChanged(PortSide side, int port, int type)
{
    setPortType(side == PortSide::Input, port, type);
}

void RoutingModel::portSignalChanged(PortSide side, int port)
{
    // The presence is read from the board states rather than carried by the call. Without them the
    // stored value stays and the views are merely told to refresh.
    if (m_boards)
        setPortSignal(side == PortSide::Input, port, m_boards->signalPresent(side, port));
    else
        emit portsChanged();
}

void RoutingModel::setPortSignal(bool isInput, int number, bool present)
{
    const int limit = isInput ? m_inputs : m_outputs;
    if (number < 0 || number >= limit)
        return;
    m_ports[size_t(isInput ? inputIndex(number) : outputIndex(number))].signalPresent = present;
    emit portsChanged();
}

// Routes stay in the records but no longer count as confirmed until reportRoute() accepts the next
// one.
void RoutingModel::clearSignals()
{
    for (PortRecord &port : m_ports)
        port.signalPresent = false;
    m_routesConfirmed = false;
    emit portsChanged();
}

// Sets the given flag on the ports routed to this one, not on the port itself. An input can feed
// many outputs, so they are searched; an output has one input at most. With 16 outputs, output 2
// fed by input 5 marks index 21. Nothing is cleared here, so callers remove old marks first.
void RoutingModel::markPartners(int index, bool PortRecord::*flag)
{
    const PortRecord &port = m_ports[size_t(index)];
    if (port.isInput) {
        for (int o = 0; o < m_outputs; ++o) {
            if (m_ports[size_t(o)].currentInput == port.number)
                m_ports[size_t(o)].*flag = true;
        }
    } else if (port.currentInput >= 0 && port.currentInput < m_inputs) {
        m_ports[size_t(inputIndex(port.currentInput))].*flag = true;
    }
}

void RoutingModel::selectAsSource(int index)
{
    for (int i = 0; i < portCount(); ++i) {
        if (i == index)
            continue;
        PortRecord &other = m_ports[size_t(i)];
        other.sourceSelected = false;
        other.targetChosen = false;
        other.partnerLit = false;
        other.hoverPartner = false;
    }
    // Must follow the loop above, which would otherwise wipe the partner marks just set. The
    // source also counts as chosen, and its side decides what the next click means.
    markPartners(index, &PortRecord::partnerLit);
    PortRecord &port = m_ports[size_t(index)];
    port.sourceSelected = true;
    port.targetChosen = true;
    m_state = port.isInput ? SelectionState::InputFirst : SelectionState::OutputFirst;
}

// The first click picks the source. After that a click on the other side toggles a target, and one
// on the source's own side starts over from the clicked port.
void RoutingModel::click(int index)
{
    if (!isValidIndex(index))
        return;
    PortRecord &port = m_ports[size_t(index)];
    switch (m_state) {
    case SelectionState::None:
        selectAsSource(index);
        break;
    case SelectionState::OutputFirst:
        // An output takes one input, so choosing an input drops any other; clicking the chosen one
        // again clears it.
        if (port.isInput) {
            for (int i = m_outputs; i < portCount(); ++i) {
                if (i != index)
                    m_ports[size_t(i)].targetChosen = false;
            }
            port.targetChosen = !port.targetChosen;
        } else {
            selectAsSource(index);
        }
        break;
    case SelectionState::InputFirst:
        // One input may feed several outputs, so each output toggles without touching the rest.
        if (!port.isInput)
            port.targetChosen = !port.targetChosen;
        else
            selectAsSource(index);
        break;
    }
    m_selected = index;
    emit selectionChanged();
    emit portsChanged();
}

void RoutingModel::hoverEnter(int index)
{
    if (!isValidIndex(index))
        return;
    for (int i = 0; i < portCount(); ++i) {
        if (i != index)
            m_ports[size_t(i)].hoverPartner = false;
    }
    // Marked after the loop that clears the old partners; the hovered port then joins its partners
    // in the same highlight.
    markPartners(index, &PortRecord::hoverPartner);
    m_ports[size_t(index)].hovered = true;
    m_ports[size_t(index)].hoverPartner = true;
    emit portsChanged();
}

void RoutingModel::hoverLeave(int index)
{
    if (!isValidIndex(index))
        return;
    m_ports[size_t(index)].hovered = false;
    // Ports still marked as hovered keep their highlight, so leaving one port does not switch off
    // another that was entered meanwhile.
    for (PortRecord &port : m_ports) {
        if (!port.hovered)
            port.hoverPartner = false;
    }
    emit portsChanged();
}

// Clears selection and hover marks but leaves names, routes, signals and the filter alone.
void RoutingModel::cancel()
{
    for (PortRecord &port : m_ports) {
        port.sourceSelected = false;
        port.targetChosen = false;
        port.partnerLit = false;
        port.hovered = false;
        port.hoverPartner = false;
    }
    m_state = SelectionState::None;
    m_selected = -1;
    emit selectionChanged();
    emit portsChanged();
}

// Turns the selection into one payload for send and ends the choosing. It returns false, with
// nothing sent or changed, when no selection is active. The source keeps its mark, while the
// targets that went into the payload are cleared. Without a send function the selection still ends
// and true is returned.
bool RoutingModel::switchSelection(const std::function<void(const QByteArray &)> &send)
{
    QByteArray payload;
    if (m_state == SelectionState::OutputFirst) {
        int input = 0;
        for (int i = m_outputs; i < portCount(); ++i) {
            if (m_ports[size_t(i)].targetChosen) {
                input = m_ports[size_t(i)].number;
                m_ports[size_t(i)].targetChosen = false;
                break;
            }
        }
        int output = 0;
        for (int o = 0; o < m_outputs; ++o) {
            if (m_ports[size_t(o)].sourceSelected) {
                output = o;
                break;
            }
        }
        // The length must be given, because a zero byte read as a C string would yield an empty
        // array. Input 4 to output 2, counted from 0, gives the bytes 00 04 02.
        payload = QByteArray{"\x00", 1};
        payload.append(char(input)).append(char(output));
    } else if (m_state == SelectionState::InputFirst) {
        int input = 0;
        for (int i = m_outputs; i < portCount(); ++i) {
            if (m_ports[size_t(i)].sourceSelected) {
                input = m_ports[size_t(i)].number;
                break;
            }
        }
        payload.append(char(0x02)).append(char(input)).append(char(0));
        for (int o = 0; o < m_outputs; ++o) {
            PortRecord &port = m_ports[size_t(o)];
            if (!port.targetChosen)
                continue;
            // From byte 2 on, each output has one bit, the highest bit first. Outputs 0 and 9 fed
            // by input 4 give 02 04 80 40: output 0 is bit 0x80 of byte 2, output 9 is bit 0x40 of
            // byte 3.
            const int byte = 2 + o / 8;
            // Grown with zero bytes as needed, so the payload ends with the byte of the highest
            // chosen output and skipped groups of eight read as not chosen.
            if (payload.size() <= byte)
                payload.append(QByteArray(byte + 1 - payload.size(), '\0'));
            payload[byte] = char(uint8_t(payload[byte]) | (0x80 >> (o % 8)));
            port.targetChosen = false;
        }
    } else {
        return false;
    }
    // Reset before sending: if send leads straight to reportRoute(), the selection state restored
    // there is not wiped afterwards.
    m_state = SelectionState::None;
    if (send)
        send(payload);
    emit selectionChanged();
    emit portsChanged();
    return true;
}

// The index is not checked here, nor in the label functions built on this one; callers pass a
// valid one.
QString RoutingModel::defaultLabel(int index) const
{
    const PortRecord &port = m_ports[size_t(index)];
    return defaultPortLabel(port.isInput, port.number);
}

// Judged by comparing texts, so a port named exactly like its default label counts as having no
// custom name.
bool RoutingModel::hasCustomName(int index) const
{
    return m_ports[size_t(index)].name != defaultLabel(index);
}

QString RoutingModel::nameForList(int index) const
{
    return hasCustomName(index) ? m_ports[size_t(index)].name : QStringLiteral("-");
}

void RoutingModel::setName(int index, const QString &name)
{
    if (!isValidIndex(index))
        return;
    // Compared after clamping, so a name that differs only in what the clamp removes causes no
    // signals.
    const QString clamped = clampPortName(name);
    if (m_ports[size_t(index)].name == clamped)
        return;
    m_ports[size_t(index)].name = clamped;
    emit nameChanged(index);
    // The filter also looks at names, so a rename can hide or show the port.
    applyFilter();
    emit portsChanged();
}

QString RoutingModel::labelWithName(int index) const
{
    QString text = defaultLabel(index);
    if (hasCustomName(index))
        text += '(' + m_ports[size_t(index)].name + ')';
    return text;
}

// For an input the text lists each output it feeds, and for an output its one input if that is
// within the matrix. With no route the text ends after the arrow; an invalid index gives an empty
// string.
QString RoutingModel::statusText(int index) const
{
    if (!isValidIndex(index))
        return {};
    const PortRecord &port = m_ports[size_t(index)];
    QString text = labelWithName(index);
    if (port.isInput) {
        text += QStringLiteral("\r\n--->\r\n");
        for (int o = 0; o < m_outputs; ++o) {
            if (m_ports[size_t(o)].currentInput == port.number)
                text += labelWithName(o) + QStringLiteral("\r\n");
        }
    } else {
        text += QStringLiteral("\r\n<---\r\n");
        if (port.currentInput >= 0 && port.currentInput < m_inputs)
            text += labelWithName(inputIndex(port.currentInput)) + QStringLiteral("\r\n");
    }
    return text;
}

void RoutingModel::setPortFilter(const QString &text)
{
    m_filter = text.trimmed();
    applyFilter();
}

// A port is shown when its name contains the text or, for a filter of digits alone, when its
// number starts with it: "1" finds ports 1 and 10 to 19 on both sides, besides names holding a 1.
// An empty filter shows every port.
void RoutingModel::applyFilter()
{
    bool digitsOnly = !m_filter.isEmpty();
    for (const QChar c : m_filter)
        digitsOnly = digitsOnly && c.isDigit();
    bool changed = false;
    for (PortRecord &port : m_ports) {
        const bool shown = m_filter.isEmpty() ||
                           (digitsOnly && QString::number(port.number + 1).startsWith(m_filter)) ||
                           port.name.contains(m_filter, Qt::CaseInsensitive);
        // filteredOut and shown are opposites in a settled record, so equal values mean that this
        // port is about to flip. filterChanged is emitted once at the end, and not if no port
        // flipped.
        changed = changed || port.filteredOut == shown;
        port.filteredOut = !shown;
    }
    if (changed)
        emit filterChanged();
}

// Counts ports rather than marks: a hidden source is both selected and chosen but adds one. Hiding
// does not deselect, so such ports still take part in a switch.
int RoutingModel::hiddenSelectionCount() const
{
    int hidden = 0;
    for (const PortRecord &port : m_ports) {
        if (port.filteredOut && (port.sourceSelected || port.targetChosen))
            ++hidden;
    }
    return hidden;
}
