// Renaming a port as front ends share it: the port checked against the matrix, the name kept by
// the front end's store (config.ini) so that a name is never changed without being saved, and
// one result.
#pragma once

#include "device/operation_result.h"

#include <QString>
#include <functional>
#include <optional>

class RoutingModel;

struct PortNameStorage
{
    // False, with why, when the names must not be written now; asked before anything changes.
    std::function<bool(QString *error)> writable;
    // Writes the names; false with the message.
    std::function<bool(QString *error)> save;
};

// number counts from 0; no name gives the port back its default label. Invalid for a port the
// matrix lacks, Refused with the storage's message, else done with the name the port now has.
OperationResult renamePort(RoutingModel &routing, bool isInput, int number,
                           const std::optional<QString> &name, const PortNameStorage &storage);
