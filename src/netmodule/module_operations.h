// The network module operations every front end shares: search the local networks for modules,
// read one module's configuration, and save changed fields into it. They drive the network
// page's module session (its list, its record, its requests) over the search link, which needs
// no device, and each ends once with an OperationResult.
#pragma once

#include "device/device_operation.h"
#include "netmodule/module_fields.h"
#include "netmodule/search_datagrams.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTimer>
#include <optional>

class ModuleSession;
struct ModuleListRow;

// What names a module: its MAC address or its IPv4 address.
struct ModuleAddress
{
    std::optional<SearchDatagrams::Mac> mac;
    QHostAddress ip;

    // "00:11:22:33:44:55", "00-11-22-33-44-55", "00 11 22 33 44 55" or "192.168.1.100".
    static std::optional<ModuleAddress> parse(const QString &text);
    bool matches(const ModuleListRow &row) const;
};

// The part the module operations share: the search link's datagrams after the module session has
// handled them, and the wait for the module's answer.
class ModuleOperation : public DeviceOperation
{
    Q_OBJECT
public:
    // A request waits for all tries of its datagram, and a little for the path back.
    static constexpr int AnswerWaitMs =
        SearchDatagrams::AnswerTimeoutMs * SearchDatagrams::AnswerTries + 500;

    // The status answers that arrived while the operation ran.
    const QList<SearchDatagrams::StatusAnswer> &statuses() const { return m_statuses; }

protected:
    // The session must get the search link's datagrams before the operation is built, so that
    // it has handled each one when the operation sees it.
    ModuleOperation(DeviceSession &session, ModuleSession &module, QObject *parent);

    ModuleSession &module() { return m_module; }
    // Every datagram of the search link while the operation runs.
    virtual void datagramReceived(const SearchDatagrams::Datagram &datagram) = 0;
    // "Network timeout!", as the search link reports a request whose tries are used up.
    void armAnswerTimeout(int ms = AnswerWaitMs);

private:
    void onDatagram(const QByteArray &bytes);

    ModuleSession &m_module;
    QList<SearchDatagrams::StatusAnswer> m_statuses;
};

// Searches and collects the modules that answer. Done when no new module has answered for
// quietMs after the last new one, or at once when the wanted module has answered (its list
// position in foundPosition()). TimedOut with "Network timeout!" when nobody answered;
// NotConnected with the search link's failure (a socket that cannot be bound) at once.
class ModuleSearchOperation final : public ModuleOperation
{
    Q_OBJECT
public:
    static constexpr int DefaultQuietMs = 1000;

    ModuleSearchOperation(DeviceSession &session, ModuleSession &module,
                          int quietMs = DefaultQuietMs,
                          std::optional<ModuleAddress> wanted = std::nullopt,
                          QObject *parent = nullptr);

    // The wanted module's position in the session's list; -1 when it did not answer.
    int foundPosition() const { return m_foundPosition; }

private:
    void begin() override;
    void datagramReceived(const SearchDatagrams::Datagram &datagram) override;
    bool findWanted();

    int m_quietMs;
    std::optional<ModuleAddress> m_wanted;
    int m_foundPosition = -1;
    QTimer m_quiet;
};

// Searches for the named module and reads its configuration into the module session,
// authenticating with the credentials (the factory default where empty). Done when the
// configuration has arrived; Invalid when the module did not answer the search (the message
// names the modules that did); Refused with the module's status text; TimedOut.
class ModuleReadOperation final : public ModuleOperation
{
    Q_OBJECT
public:
    ModuleReadOperation(DeviceSession &session, ModuleSession &module, const ModuleAddress &address,
                        const QString &name, const QString &userName = {},
                        const QString &password = {},
                        int quietMs = ModuleSearchOperation::DefaultQuietMs,
                        QObject *parent = nullptr);

private:
    void begin() override;
    void datagramReceived(const SearchDatagrams::Datagram &datagram) override;
    void searched(const OperationResult &result);

    ModuleAddress m_address;
    QString m_name;
    QString m_userName;
    QString m_password;
    ModuleSearchOperation m_search;
    bool m_reading = false;
};

// Saves fields into the loaded module as the network page's two "Save Config" buttons do: the
// basic config first (Transmission, then the module's Save Config), then each changed port
// record (Config Port, then Save Config), authenticated as the page authenticates them. Done when
// the module has confirmed every request; Refused with the first failure's status text, which
// drops the rest; Invalid when a field cannot be held or a port record does not exist.
class ModuleSaveOperation final : public ModuleOperation
{
    Q_OBJECT
public:
    struct Changes
    {
        std::optional<ModuleFields::BasicFields> basic;
        QMap<int, ModuleFields::PortFields> ports; // by port record, 0..2
    };

    ModuleSaveOperation(DeviceSession &session, ModuleSession &module, const Changes &changes,
                        QObject *parent = nullptr);

    // The requests sent, each of which the module answers with a status.
    int sent() const { return m_sent; }

private:
    void begin() override;
    void datagramReceived(const SearchDatagrams::Datagram &datagram) override;

    Changes m_changes;
    int m_sent = 0;
};

// "Find via UART": asks the matrix for its network module's settings, which fill the module
// session as on the network page. Done when they have arrived; NotConnected when the device has
// not answered since the connect; Refused when the device refuses; TimedOut with "device
// response timeout".
class ModuleUartReadOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    ModuleUartReadOperation(DeviceSession &session, ModuleSession &module,
                            QObject *parent = nullptr);

private:
    void begin() override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

    ModuleSession &m_module;
};

// Saves the basic fields' IP settings through the matrix (its AT line), after "Find via UART".
// Done when the matrix has acknowledged the line; Invalid when a field cannot be held or nothing
// was found via the matrix; Refused when the device refuses; TimedOut.
class ModuleUartSaveOperation final : public DeviceOperation
{
    Q_OBJECT
public:
    ModuleUartSaveOperation(DeviceSession &session, ModuleSession &module,
                            const ModuleFields::BasicFields &fields, QObject *parent = nullptr);

    // The AT line that went out.
    QByteArray line() const;

private:
    void begin() override;
    void frameDispatched(const QByteArray &frame) override;
    QString refusalMessage(const DeviceRefusal &refusal) const override;

    ModuleSession &m_module;
    ModuleFields::BasicFields m_fields;
};
