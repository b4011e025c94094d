// The command line of qelvo-devsim.
#pragma once

#include "devsim/fault_injector.h"
#include "devsim/matrix_config.h"
#include "devsim/network_module_model.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Devsim {

struct HostPort
{
    QString host;
    quint16 port = 0;
};

struct DevsimOptions
{
    MatrixConfig matrix;
    FaultSettings faults;
    QStringList ptyPaths;
    QList<HostPort> tcpServers;
    QList<HostPort> tcpClients;
    QList<HostPort> udpPorts;
    bool search = true;
    // Without an explicit search port or address, a port that is taken only costs the search.
    bool searchRequired = false;
    HostPort searchBind{QStringLiteral("0.0.0.0"), 1901};
    NetworkModuleSettings module;
    QString moduleAnswerAddress; // empty: the module answers whoever asked
    QString logPath;
    // Answers take as long as on a serial line at this rate, 8N1 (0: at once).
    int paceBaud = 0;
    // Front-panel commands arrive on standard input.
    bool console = false;
    bool helpRequested = false;
    bool versionRequested = false;
};

// Parses the arguments (without the program name). False with a message for anything unusable.
bool parseDevsimOptions(const QStringList &arguments, DevsimOptions *options, QString *errorText);
QString devsimUsage();

} // namespace Devsim
