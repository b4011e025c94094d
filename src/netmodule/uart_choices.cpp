// Taking the UART page's choices into the serial line settings.
#include "netmodule/uart_choices.h"

// Copies the flags first, so they arrive even without a port, then the name and the indexes up to
// a missing choice.
void takeUartChoices(const UartChoices &choices, SerialLineSettings &settings,
                     FlowControlFlags &flags)
{
    flags = choices.flags;
    if (choices.portText.isEmpty())
        return;
    settings.portName = choices.portText;
    int *const targets[] = {&settings.baudIndex, &settings.dataBitsIndex, &settings.parityIndex,
                            &settings.stopBitsIndex};
    const int values[] = {choices.baudIndex, choices.dataBitsIndex, choices.parityIndex,
                          choices.stopBitsIndex};
    // With data bits at -1 the baud rate is taken, but a chosen parity is not.
    for (int i = 0; i < 4; ++i) {
        if (values[i] < 0)
            return;
        *targets[i] = values[i];
    }
}
