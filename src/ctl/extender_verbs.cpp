// The extender verb of qelvo-ctl: what the extender pair reports about itself, as the device
// page holds it after its read of both units.
#include "ctl/extender_report.h"
#include "ctl/verb_context.h"

namespace {

int runExtender(VerbContext &context)
{
    const QString unit = context.argument(0);
    unsigned parts = ExtenderReport::AllParts;
    if (unit == QLatin1String("tx"))
        parts = ExtenderReport::TxPart;
    else if (unit == QLatin1String("rx"))
        parts = ExtenderReport::RxPart;
    else if (!unit.isEmpty())
        return context.usageError(QStringLiteral("say tx or rx, not \"%1\"").arg(unit));

    // The connect reads both units as "Refresh all" does: the TX system information at once,
    // the RX one after 500 ms.
    ReadNeeds needs;
    needs.matrix = false;
    needs.txSystemInfo = parts & ExtenderReport::TxPart;
    needs.rxSystemInfo = parts & ExtenderReport::RxPart;
    CtlDevice *device = context.connect(needs);
    if (!device)
        return ExitDevice;
    const ExtenderState &state = device->extender();
    return context.done(ExtenderReport::json(state, parts), ExtenderReport::text(state, parts));
}

const VerbRegistration registration{
    {QStringLiteral("extender"),
     QStringLiteral("[tx|rx]"),
     QStringLiteral("show the extender pair: system information, temperatures, voltages, link"),
     QStringLiteral("Reads the system information of the TX and the RX unit (or of the one "
                    "named) and prints temperatures, voltages, cable length, link and signal "
                    "status, the input signal and the settings, as the device page shows them."),
     0,
     1,
     {},
     runExtender},
};

} // namespace
