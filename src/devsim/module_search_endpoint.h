// The network module's own UDP port: search, read-configuration and save datagrams, answered to
// the sender.
#pragma once

#include "devsim/fault_injector.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace Devsim {

class NetworkModuleModel;
class JsonTrafficLog;

class ModuleSearchEndpoint : public QObject
{
    Q_OBJECT
public:
    // Of the faults, only dropped requests and late answers apply to the module.
    ModuleSearchEndpoint(NetworkModuleModel *module, JsonTrafficLog *log,
                         const FaultSettings &faults, QObject *parent = nullptr);
    bool bind(const QHostAddress &address, quint16 port, QString *errorText);
    // Answers go to this address (on the asker's port) instead of the asker; a broadcast
    // address answers by broadcast.
    void setAnswerAddress(const QHostAddress &address) { m_answerAddress = address; }
    QString description() const;

private:
    void readDatagrams();

    NetworkModuleModel *m_module;
    JsonTrafficLog *m_log;
    FaultInjector m_faults;
    QUdpSocket *m_socket;
    QHostAddress m_answerAddress;
};

} // namespace Devsim
