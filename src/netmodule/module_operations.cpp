// The network module operations: search, read and save, each waiting for the module's answers.
#include "netmodule/module_operations.h"

#include "base/text_tables.h"
#include "device/device_session.h"
#include "link/control_frame.h"
#include "netmodule/module_search_list.h"
#include "netmodule/module_session.h"

#include <QStringList>
#include <limits>

using namespace SearchDatagrams;

std::optional<ModuleAddress> ModuleAddress::parse(const QString &text)
{
    ModuleAddress address;
    const QHostAddress ip(text);
    if (ip.protocol() == QAbstractSocket::IPv4Protocol) {
        address.ip = ip;
        return address;
    }
    QString spaced = text;
    spaced.replace(QLatin1Char(':'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    Mac mac{};
    if (!parseMacText(spaced, &mac))
        return std::nullopt;
    address.mac = mac;
    return address;
}

bool ModuleAddress::matches(const ModuleListRow &row) const
{
    if (mac) {
        Mac rowMac{};
        return parseMacText(row.macAddress, &rowMac) && rowMac == *mac;
    }
    return QHostAddress(row.ipAddress).isEqual(ip, QHostAddress::ConvertV4MappedToIPv4);
}

ModuleOperation::ModuleOperation(DeviceSession &session, ModuleSession &module, QObject *parent)
    : DeviceOperation(session, parent), m_module(module)
{
    connect(&session.link(), &DeviceLink::searchDatagramReceived, this,
            &ModuleOperation::onDatagram);
}

void ModuleOperation::armAnswerTimeout(int ms)
{
    armTimeout(ms, uiText("Info_Timeout_Network"));
}

void ModuleOperation::onDatagram(const QByteArray &bytes)
{
    if (isFinished())
        return;
    const Datagram datagram = decode(bytes);
    if (datagram.kind == Datagram::Kind::Status)
        m_statuses.append(datagram.status);
    datagramReceived(datagram);
}

ModuleSearchOperation::ModuleSearchOperation(DeviceSession &session, ModuleSession &module,
                                             int quietMs, std::optional<ModuleAddress> wanted,
                                             QObject *parent)
    : ModuleOperation(session, module, parent), m_quietMs(quietMs), m_wanted(std::move(wanted))
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, [this] { finish(OperationResult::done()); });
}

void ModuleSearchOperation::begin()
{
    if (!module().searchDevice()) {
        QString failure = module().searchFailure();
        if (failure.isEmpty())
            failure = uiText("Info_Network_failed");
        finish(OperationResult::notConnected(failure));
        return;
    }
    armAnswerTimeout();
}

bool ModuleSearchOperation::findWanted()
{
    if (!m_wanted)
        return false;
    const ModuleSearchList &list = module().list();
    for (int position = 0; position < list.count(); ++position) {
        if (m_wanted->matches(*list.rowAt(position))) {
            m_foundPosition = position;
            return true;
        }
    }
    return false;
}

void ModuleSearchOperation::datagramReceived(const Datagram &datagram)
{
    if (datagram.kind != Datagram::Kind::Search || module().list().count() == 0)
        return;
    if (findWanted()) {
        finish(OperationResult::done());
        return;
    }
    // Somebody answered: the search ends once the answers have stopped coming.
    armTimeout(std::numeric_limits<int>::max(), {});
    m_quiet.start(m_quietMs);
}

ModuleReadOperation::ModuleReadOperation(DeviceSession &session, ModuleSession &module,
                                         const ModuleAddress &address, const QString &name,
                                         const QString &userName, const QString &password,
                                         int quietMs, QObject *parent)
    : ModuleOperation(session, module, parent), m_address(address), m_name(name),
      m_userName(userName), m_password(password), m_search(session, module, quietMs, address)
{
    connect(&m_search, &DeviceOperation::finished, this, &ModuleReadOperation::searched);
}

void ModuleReadOperation::begin()
{
    m_search.start();
}

void ModuleReadOperation::searched(const OperationResult &result)
{
    if (!result.succeeded()) {
        finish(result);
        return;
    }
    if (m_search.foundPosition() < 0) {
        QStringList others;
        const ModuleSearchList &list = module().list();
        for (int i = 0; i < list.count(); ++i)
            others << list.rowAt(i)->macAddress + QStringLiteral(" (") + list.rowAt(i)->ipAddress +
                          QLatin1Char(')');
        finish(
            OperationResult::invalid(QStringLiteral("no module %1 answered the search; found: %2")
                                         .arg(m_name, others.join(QStringLiteral(", ")))));
        return;
    }
    m_reading = true;
    if (!module().readConfig(m_search.foundPosition(), m_userName, m_password)) {
        finish(OperationResult::timedOut(uiText("Info_Timeout_Network")));
        return;
    }
    armAnswerTimeout();
}

void ModuleReadOperation::datagramReceived(const Datagram &datagram)
{
    if (!m_reading)
        return;
    if (module().loaded()) {
        finish(OperationResult::done());
        return;
    }
    if (datagram.kind == Datagram::Kind::Status)
        finish(OperationResult::refused(
            ModuleSession::statusText(datagram.status.operation, datagram.status.status)));
}

ModuleSaveOperation::ModuleSaveOperation(DeviceSession &session, ModuleSession &module,
                                         const Changes &changes, QObject *parent)
    : ModuleOperation(session, module, parent), m_changes(changes)
{
}

void ModuleSaveOperation::begin()
{
    ModuleSession &session = module();
    if (!session.loaded()) {
        finish(OperationResult::invalid(
            uiText("NAMESPACE_SETTING_NETWORK::Info_Hint_ClickDevice2LoadConfig")));
        return;
    }
    // Everything is checked before the first request goes out.
    QString problem =
        m_changes.basic ? ModuleFields::basicFieldsProblem(*m_changes.basic) : QString();
    for (auto port = m_changes.ports.cbegin(); problem.isEmpty() && port != m_changes.ports.cend();
         ++port) {
        if (port.key() < 0 || port.key() >= session.portCount())
            problem = QStringLiteral("the module has %1 port record(s), not %2")
                          .arg(session.portCount())
                          .arg(port.key() + 1);
        else
            problem = ModuleFields::portFieldsProblem(port.value());
    }
    if (!problem.isEmpty()) {
        finish(OperationResult::invalid(problem));
        return;
    }
    // The module checks a save against the credentials it holds now.
    const ModuleFields::BasicFields held =
        ModuleFields::basicFieldsFrom(session.record().baseBlock);
    if (m_changes.basic) {
        ModuleFields::BasicFields basic = *m_changes.basic;
        if (session.saveBasic(basic))
            m_sent += 2;
    }
    for (auto port = m_changes.ports.cbegin(); port != m_changes.ports.cend(); ++port) {
        session.setCheckedPort(port.key());
        QString userName = held.userName;
        QString password = held.password;
        if (session.savePort(port.value(), userName, password))
            m_sent += 2;
    }
    if (m_sent == 0) {
        finish(OperationResult::done());
        return;
    }
    armAnswerTimeout(AnswerWaitMs * m_sent);
}

void ModuleSaveOperation::datagramReceived(const Datagram &datagram)
{
    if (datagram.kind != Datagram::Kind::Status)
        return;
    // A failure drops what was still queued behind it.
    if (datagram.status.status != StatusSuccess) {
        finish(OperationResult::refused(
            ModuleSession::statusText(datagram.status.operation, datagram.status.status)));
        return;
    }
    if (statuses().size() >= m_sent)
        finish(OperationResult::done());
}

namespace {

constexpr uint8_t ModuleReadCode = 0x9A;
constexpr uint8_t ModuleWriteCode = 0x9B;
// The matrix relays the module's text and acknowledges the AT line within its 2000 ms.
constexpr int MatrixWaitMs = ModuleSession::UartAnswerMs + 500;

QString moduleRefusal(const DeviceRefusal &refusal)
{
    if (refusal.code != ModuleReadCode && refusal.code != ModuleWriteCode)
        return {};
    return uiText("NAMESPACE_MATRIX::Hint_NetworkModuleError");
}

} // namespace

ModuleUartReadOperation::ModuleUartReadOperation(DeviceSession &session, ModuleSession &module,
                                                 QObject *parent)
    : DeviceOperation(session, parent), m_module(module)
{
    connect(&m_module, &ModuleSession::configurationLoaded, this, [this] {
        if (m_module.viaUart())
            finish(OperationResult::done());
    });
}

void ModuleUartReadOperation::begin()
{
    if (!session().device().deviceAnswered()) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    m_module.findViaUart();
    armTimeout(MatrixWaitMs, uiText("Hint_DeviceResponseTimeout"));
}

QString ModuleUartReadOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    return moduleRefusal(refusal);
}

ModuleUartSaveOperation::ModuleUartSaveOperation(DeviceSession &session, ModuleSession &module,
                                                 const ModuleFields::BasicFields &fields,
                                                 QObject *parent)
    : DeviceOperation(session, parent), m_module(module), m_fields(fields)
{
}

QByteArray ModuleUartSaveOperation::line() const
{
    return ModuleFields::wannLine(m_module.record().baseBlock);
}

void ModuleUartSaveOperation::begin()
{
    if (!m_module.viaUart() || !m_module.loaded()) {
        finish(
            OperationResult::invalid(uiText("NAMESPACE_SETTING_NETWORK::Info_Hint_SearchDevice")));
        return;
    }
    const QString problem = ModuleFields::basicFieldsProblem(m_fields);
    if (!problem.isEmpty()) {
        finish(OperationResult::invalid(problem));
        return;
    }
    if (!m_module.saveBasic(m_fields)) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    armTimeout(MatrixWaitMs, uiText("Hint_DeviceResponseTimeout"));
}

void ModuleUartSaveOperation::frameDispatched(const QByteArray &frame)
{
    if (ControlFrame::isValid(frame) && ControlFrame::command(frame) == ModuleWriteCode)
        finish(OperationResult::done(uiText("String_Success")));
}

QString ModuleUartSaveOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    return moduleRefusal(refusal);
}
