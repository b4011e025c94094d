// What the UART page's Connect takes from its lists and check boxes: the port name and the line
// setting indexes (up to the first list without a choice) and the flow-control flags, which are
// remembered while the program runs but neither stored nor applied to the port.
#pragma once

#include "link/serial_ports.h"

#include <QString>

struct FlowControlFlags
{
    bool dtrDsr = false;
    bool rtsCts = true;
    bool xonXoff = false;
};

struct UartChoices
{
    QString portText; // empty: no port chosen
    int baudIndex = -1;
    int dataBitsIndex = -1;
    int parityIndex = -1;
    int stopBitsIndex = -1;
    FlowControlFlags flags;
};

// Takes the lists in the order port, baud rate, data bits, parity, stop bits, stopping at the
// first without a choice; the flags are always taken.
void takeUartChoices(const UartChoices &choices, SerialLineSettings &settings,
                     FlowControlFlags &flags);
