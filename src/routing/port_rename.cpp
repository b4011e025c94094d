// Renaming a port and keeping the name.
#include "routing/port_rename.h"

#include "routing/routing_model.h"

OperationResult renamePort(RoutingModel &routing, bool isInput, int number,
                           const std::optional<QString> &name, const PortNameStorage &storage)
{
    const int count = isInput ? routing.inputCount() : routing.outputCount();
    if (number < 0 || number >= count)
        return OperationResult::invalid(
            QStringLiteral("the device has %1 %2s, not %3")
                .arg(count)
                .arg(isInput ? QStringLiteral("input") : QStringLiteral("output"))
                .arg(number + 1));
    // Checked before the rename, so that nothing is half done when the file must stay alone.
    QString error;
    if (storage.writable && !storage.writable(&error))
        return OperationResult::refused(error);
    const int index = isInput ? routing.inputIndex(number) : routing.outputIndex(number);
    routing.setName(index, name ? *name : routing.defaultLabel(index));
    if (storage.save && !storage.save(&error))
        return OperationResult::refused(error);
    return OperationResult::done(routing.port(index).name);
}
