// The network module verbs of qelvo-ctl: search the local networks for modules, read a module's
// configuration, write changes back with the network page's rules, and read it through the
// matrix ("Find via UART"), all through the core's module operations on the network page's own
// module session.
#include "base/settings.h"
#include "base/text_tables.h"
#include "ctl/ctl_notifier.h"
#include "ctl/user_files.h"
#include "ctl/verb_context.h"
#include "link/search_transport.h"
#include "netmodule/module_fields.h"
#include "netmodule/module_operations.h"
#include "netmodule/module_session.h"
#include "netmodule/search_sender.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QMap>

namespace {

using R = ModuleConfigRecord;
using namespace SearchDatagrams;

// How long the search keeps listening after the last new module answered.
constexpr int DefaultQuietMs = ModuleSearchOperation::DefaultQuietMs;
// A password file holds one line; anything much longer is not one.
constexpr qint64 MaxPasswordFile = 4096;

// In this list and the three below, a word's position is the index kept in PortFields: applyPort()
// stores the position and configurationJson() turns it back into the word. "even" is 2, for
// example. Reordering a list would therefore change what gets written to a module, not merely how
// it is printed.
const QStringList ParityWords{"none", "odd", "even", "mark", "space"};
const QStringList FlowWords{"none", "hardware", "rs485"};
const QStringList WorkModeWords{"udp",         "tcpClient",   "udpServer", "tcpServer",
                                "httpdClient", "webToSerial", "tcpAuto"};
const QStringList ServerStyleWords{"transparent", "asIdDiscard", "asIdBroadcast"};

// ADDR or ADDR:PORT, IPv4.
std::optional<QPair<QHostAddress, quint16>> endpoint(const QString &text, quint16 defaultPort)
{
    // A text without a colon gives one part and keeps the default port; two or more colons, as in
    // an IPv6 address, give too many parts and are refused. An empty text still gives one part,
    // which then fails the IPv4 test.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;
    const QHostAddress address(parts[0]);
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    quint16 port = defaultPort;
    if (parts.size() == 2) {
        bool ok = false;
        const uint value = parts[1].toUInt(&ok);
        // A colon with nothing after it also ends here, because an empty text does not convert.
        // The value is checked as a wider number first, so 65536 is refused and does not wrap to 0
        // in the cast below.
        if (!ok || value > 65535)
            return std::nullopt;
        port = quint16(value);
    }
    return QPair<QHostAddress, quint16>{address, port};
}

QJsonObject rowJson(const ModuleListRow &row)
{
    return {{QStringLiteral("name"), row.name},
            {QStringLiteral("ipAddress"), row.ipAddress},
            {QStringLiteral("macAddress"), row.macAddress},
            {QStringLiteral("version"), row.version}};
}

QJsonValue word(const QStringList &words, int index)
{
    // An index outside the list, such as the negative one of a value the page has no entry for,
    // becomes null and does not read past the list.
    return index >= 0 && index < words.size() ? QJsonValue(words[index]) : QJsonValue();
}

QJsonValue numberOrNull(const QString &text)
{
    // The fields hold text, as the page's edit boxes do. A text that is no whole number, an empty
    // one included, becomes null and not 0, which would look like a real setting.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? QJsonValue(value) : QJsonValue();
}

quint32 baudOf(const ModuleFields::PortRecord &record)
{
    // The rate is stored in four bytes, lowest first: 00 C2 01 00 gives 0x0001C200 = 115200. It is
    // read from the raw record because PortFields carries just an index into the table of known
    // rates, which cannot express a rate outside that table.
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(record[size_t(R::BaudRateOffset + i)]) << (8 * i);
    return value;
}

// The configuration as the network page shows it; the password never leaves the module record.
QJsonObject configurationJson(const ModuleConfigRecord &record, QString *text)
{
    // One record gives two results: the JSON object that is returned and the aligned text written
    // to *text, which replaces whatever the caller had there. The password is decoded into basic
    // too, so a field added below must not print it.
    const ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(record.baseBlock);
    const QJsonObject basicJson{
        {QStringLiteral("deviceName"), basic.deviceName},
        {QStringLiteral("macAddress"), basic.macAddress},
        {QStringLiteral("ipType"), basic.ipTypeIndex == 1 ? "static" : "dhcp"},
        {QStringLiteral("ipAddress"), basic.staticIp},
        {QStringLiteral("subnetMask"), basic.subnetMask},
        {QStringLiteral("gateway"), basic.gateway},
        {QStringLiteral("upnpPort"), numberOrNull(basic.upnpPort)},
        {QStringLiteral("httpPort"), numberOrNull(basic.httpPort)},
        {QStringLiteral("deviceId"), numberOrNull(basic.deviceId)},
        {QStringLiteral("deviceIdType"), numberOrNull(basic.deviceIdType)},
        {QStringLiteral("userName"), basic.userName}};
    QList<QPair<QString, QString>> fields{
        {uiText("String_DeviceName"), basic.deviceName},
        {uiText("String_MACAddress"), basic.macAddress},
        {uiText("NAMESPACE_SETTING_NETWORK::String_IP_Type"),
         basic.ipTypeIndex == 1 ? QStringLiteral("Static IP") : QStringLiteral("Auto IP(DHCP)")},
        {uiText("NAMESPACE_SETTING_NETWORK::String_Static_IP"), basic.staticIp},
        {uiText("NAMESPACE_SETTING_NETWORK::String_Sub_Mask"), basic.subnetMask},
        {uiText("NAMESPACE_SETTING_NETWORK::String_Gateway"), basic.gateway},
        {uiText("NAMESPACE_SETTING_NETWORK::String_UPNP_Port"), basic.upnpPort},
        {uiText("NAMESPACE_SETTING_NETWORK::String_HTTP_Port"), basic.httpPort},
        {uiText("NAMESPACE_SETTING_NETWORK::String_Device_ID"), basic.deviceId},
        {uiText("NAMESPACE_SETTING_NETWORK::String_Device_Type"), basic.deviceIdType},
        {uiText("NAMESPACE_SETTING_NETWORK::String_User_Name"), basic.userName},
        {uiText("NAMESPACE_SETTING_NETWORK::String_Password"), QStringLiteral("(hidden)")}};

    QJsonArray ports;
    // portCount says how many entries of portRecords are in use; the array itself may be longer,
    // so its own size is not the limit here.
    for (int index = 0; index < record.portCount; ++index) {
        const auto &bytes = record.portRecords[size_t(index)];
        const ModuleFields::PortFields port = ModuleFields::portFieldsFrom(bytes).fields;
        // The record's fields are list positions, and these lines turn them back into the numbers
        // a user types: stopBitsIndex 1 is 2 stop bits. A negative index has no such number and
        // becomes null. applyPort() does the same sums the other way round, so the two must change
        // together.
        const QJsonValue dataBits =
            port.dataBitsIndex >= 0 ? QJsonValue(ModuleFields::DataBitsFirst + port.dataBitsIndex)
                                    : QJsonValue();
        const QJsonValue stopBits =
            port.stopBitsIndex >= 0 ? QJsonValue(1 + port.stopBitsIndex) : QJsonValue();
        const QJsonValue connections = port.connectionCountIndex >= 0
                                           ? QJsonValue(port.connectionCountIndex + 1)
                                           : QJsonValue();
        const QJsonObject json{
            {QStringLiteral("port"), index + 1},
            {QStringLiteral("baudRate"), qint64(baudOf(bytes))},
            {QStringLiteral("baudRateSupported"), port.baudIndex >= 0},
            {QStringLiteral("dataBits"), dataBits},
            {QStringLiteral("parity"), word(ParityWords, port.parityIndex)},
            {QStringLiteral("stopBits"), stopBits},
            {QStringLiteral("flowControl"), word(FlowWords, port.flowIndex)},
            {QStringLiteral("devicePort"), numberOrNull(port.devicePort)},
            {QStringLiteral("pcPort"), numberOrNull(port.pcPort)},
            {QStringLiteral("pcAddress"), port.pcAddress},
            {QStringLiteral("workMode"), word(WorkModeWords, port.workModeIndex)},
            {QStringLiteral("modbusTcp"), port.modbusIndex == 1},
            {QStringLiteral("syncBaudRate"), port.syncBaud},
            {QStringLiteral("packageLength"), numberOrNull(port.packageLength)},
            {QStringLiteral("packageTime"), numberOrNull(port.packageTime)},
            {QStringLiteral("tcpServerConnections"), connections},
            {QStringLiteral("tcpServerStyle"), word(ServerStyleWords, port.serverStyleIndex)}};
        ports.append(json);
    }
    // One column per port record, one row per field, in the order of the page.
    static const char *const PortKeys[] = {"baudRate",      "dataBits",
                                           "parity",        "stopBits",
                                           "flowControl",   "devicePort",
                                           "pcPort",        "pcAddress",
                                           "workMode",      "modbusTcp",
                                           "syncBaudRate",  "packageLength",
                                           "packageTime",   "tcpServerConnections",
                                           "tcpServerStyle"};
    // The empty first header stands above the column of key names.
    QStringList headers{QString()};
    for (int index = 0; index < record.portCount; ++index)
        headers << QStringLiteral("Port %1").arg(index + 1);
    QList<QStringList> rows;
    // The cells are read back from the JSON just built, so table and JSON cannot disagree. The
    // keys must be spelled as in the object above: an unknown key gives an undefined value, which
    // is not null and would print as an empty cell.
    for (const char *key : PortKeys) {
        QStringList row{QString::fromLatin1(key)};
        for (const QJsonValue &port : std::as_const(ports)) {
            const QJsonValue value = port.toObject().value(QLatin1String(key));
            row << (value.isBool()     ? QString(value.toBool() ? "on" : "off")
                    : value.isDouble() ? QString::number(value.toInteger())
                    : value.isNull()   ? QStringLiteral("-")
                                       : value.toString());
        }
        rows.append(row);
    }
    // Without port records the table would consist of the key column alone, so it is left out.
    const QString portTable = record.portCount > 0 ? alignedTable(headers, rows) : QString();
    *text = alignedFields(fields) + QLatin1Char('\n') + portTable;
    return {{QStringLiteral("basic"), basicJson},
            {QStringLiteral("portCount"), record.portCount},
            {QStringLiteral("ports"), ports}};
}

// One change that "module set" or "module uart" makes, checked before anything is sent.
struct Change
{
    int port = 0; // 0 for the basic config, 1 to 3 for a port record
    // For a port change the key is stored without its "portN." prefix; the messages of applyPort()
    // put it back from the port number.
    QString key;
    QString value;
};

std::optional<quint32> numberIn(const QString &text, quint32 low, quint32 high)
{
    // The text is parsed as 64 bits, so 4294967296 is seen as too large and does not wrap to 0. A
    // minus sign makes the conversion fail.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return quint32(value);
}

std::optional<bool> onOff(const QString &text)
{
    // The spelling has to match exactly, so "ON" gives no value and the caller reports the key as
    // wrong.
    if (text == QLatin1String("on") || text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("off") || text == QLatin1String("false") ||
        text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

bool printableAscii(const QString &text)
{
    // Accepts 0x20 to 0x7E. An empty text passes, so a caller that needs at least one character
    // has to test for that itself, as deviceName does and pcAddress does not. With ASCII alone,
    // size() in characters is also the size in bytes, which the callers compare with the record's
    // field sizes.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return true;
}

// Applies a basic change to the fields; the error says what is wrong with the value.
bool applyBasic(const Change &change, ModuleFields::BasicFields &fields, QString *error)
{
    // Runs twice for each accepted change: from parseChanges() on throwaway fields to judge the
    // value, and later on the fields read from the module. A refused value leaves the fields as
    // they were. Both runs must come to the same verdict, so the checks look at the change alone
    // and never at the current fields.
    const QString &v = change.value;
    auto bad = [&](const QString &what) {
        *error = QStringLiteral("%1=%2: %3").arg(change.key, v, what);
        return false;
    };
    if (change.key == QLatin1String("deviceName")) {
        if (v.isEmpty() || v.size() > R::DeviceNameSize || !printableAscii(v))
            return bad(QStringLiteral("1 to %1 ASCII characters").arg(R::DeviceNameSize));
        fields.deviceName = v;
    } else if (change.key == QLatin1String("ipType")) {
        if (v != QLatin1String("dhcp") && v != QLatin1String("static"))
            return bad(QStringLiteral("dhcp or static"));
        // Index 1 is the static address and 0 is DHCP, the same mapping that configurationJson()
        // prints.
        fields.ipTypeIndex = v == QLatin1String("static") ? 1 : 0;
    } else if (change.key == QLatin1String("ipAddress") ||
               change.key == QLatin1String("subnetMask") ||
               change.key == QLatin1String("gateway")) {
        // Used here as a test alone; the field receives the address as it was typed.
        if (!ModuleFields::storedAddress(v))
            return bad(QStringLiteral("an IPv4 address such as 192.168.1.100"));
        (change.key == QLatin1String("ipAddress")    ? fields.staticIp
         : change.key == QLatin1String("subnetMask") ? fields.subnetMask
                                                     : fields.gateway) = v;
    } else if (change.key == QLatin1String("upnpPort") || change.key == QLatin1String("httpPort") ||
               change.key == QLatin1String("deviceId")) {
        // numberIn() just checks the range. The field is text, so the typed digits are stored and
        // not the converted number.
        if (!numberIn(v, 0, 65535))
            return bad(QStringLiteral("a number from 0 to 65535"));
        (change.key == QLatin1String("upnpPort")   ? fields.upnpPort
         : change.key == QLatin1String("httpPort") ? fields.httpPort
                                                   : fields.deviceId) = v;
    } else if (change.key == QLatin1String("deviceIdType")) {
        if (!numberIn(v, 0, 1))
            return bad(QStringLiteral("0 or 1"));
        fields.deviceIdType = v;
    } else {
        *error = QStringLiteral("unknown key %1").arg(change.key);
        return false;
    }
    return true;
}

bool applyPort(const Change &change, ModuleFields::PortFields &fields, QString *error)
{
    const QString &v = change.value;
    const QString &key = change.key;
    auto bad = [&](const QString &what) {
        *error = QStringLiteral("port%1.%2=%3: %4").arg(change.port).arg(key, v, what);
        return false;
    };
    // Looks the value up and stores its position; if the word is unknown, the message lists the
    // words that are allowed. The index is written before the test, so a failed lookup leaves -1
    // in the fields, which is why a value is first tried on a probe.
    auto indexOf = [&](const QStringList &words, int *index) {
        *index = int(words.indexOf(v));
        return *index >= 0 || bad(words.join(QStringLiteral(", ")));
    };
    if (key == QLatin1String("baudRate")) {
        // A value that is no number and a rate that is not in the table both end up as end(), so
        // the single test below refuses both. Otherwise the distance from the start of the table
        // is the index to store.
        const auto value = numberIn(v, 0, 0xFFFFFFFFu);
        const auto at = value ? std::find(ModuleFields::BaudRates.begin(),
                                          ModuleFields::BaudRates.end(), *value)
                              : ModuleFields::BaudRates.end();
        if (at == ModuleFields::BaudRates.end())
            return bad(uiText("NAMESPACE_SETTING_NETWORK::Info_BaudRateNotSupported"));
        fields.baudIndex = int(at - ModuleFields::BaudRates.begin());
    } else if (key == QLatin1String("dataBits")) {
        const auto value = numberIn(v, 5, 8);
        if (!value)
            return bad(QStringLiteral("5 to 8"));
        // The index counts from DataBitsFirst, the offset that configurationJson() adds again when
        // it prints the value.
        fields.dataBitsIndex = int(*value) - ModuleFields::DataBitsFirst;
    } else if (key == QLatin1String("stopBits")) {
        const auto value = numberIn(v, 1, 2);
        if (!value)
            return bad(QStringLiteral("1 or 2"));
        fields.stopBitsIndex = int(*value) - 1;
    } else if (key == QLatin1String("parity")) {
        return indexOf(ParityWords, &fields.parityIndex);
    } else if (key == QLatin1String("flowControl")) {
        return indexOf(FlowWords, &fields.flowIndex);
    } else if (key == QLatin1String("workMode")) {
        return indexOf(WorkModeWords, &fields.workModeIndex);
    } else if (key == QLatin1String("tcpServerStyle")) {
        return indexOf(ServerStyleWords, &fields.serverStyleIndex);
    } else if (key == QLatin1String("devicePort") || key == QLatin1String("pcPort")) {
        if (!numberIn(v, 0, 65535))
            return bad(QStringLiteral("a number from 0 to 65535"));
        (key == QLatin1String("devicePort") ? fields.devicePort : fields.pcPort) = v;
    } else if (key == QLatin1String("pcAddress")) {
        // An empty value is accepted here, so "port1.pcAddress=" clears the address.
        if (v.size() > R::PcAddressSize || !printableAscii(v))
            return bad(QStringLiteral("at most %1 ASCII characters").arg(R::PcAddressSize));
        fields.pcAddress = v;
    } else if (key == QLatin1String("packageLength")) {
        if (!numberIn(v, 0, 0xFFFFFFFFu))
            return bad(QStringLiteral("a number from 0 to 4294967295"));
        fields.packageLength = v;
    } else if (key == QLatin1String("packageTime")) {
        if (!numberIn(v, 0, 255))
            return bad(QStringLiteral("a number from 0 to 255"));
        fields.packageTime = v;
    } else if (key == QLatin1String("tcpServerConnections")) {
        const auto value = numberIn(v, 1, ModuleFields::ConnectionCountMax);
        if (!value)
            return bad(QStringLiteral("1 to %1").arg(ModuleFields::ConnectionCountMax));
        // The index is one less than the count: "3" is stored as 2.
        fields.connectionCountIndex = int(*value) - 1;
    } else if (key == QLatin1String("modbusTcp") || key == QLatin1String("syncBaudRate")) {
        const auto value = onOff(v);
        if (!value)
            return bad(QStringLiteral("on or off"));
        if (key == QLatin1String("modbusTcp"))
            fields.modbusIndex = *value ? 1 : 0;
        else
            fields.syncBaud = *value;
    } else {
        *error = QStringLiteral("unknown key port%1.%2").arg(change.port).arg(key);
        return false;
    }
    return true;
}

// KEY=VALUE words; "portN.KEY" addresses port record N. Each is tried on empty fields at once,
// so that a bad value is refused before anything is sent.
std::optional<QList<Change>> parseChanges(const QStringList &words, QString *error)
{
    QList<Change> changes;
    for (const QString &text : words) {
        // The first equals sign splits the word, so "deviceName=a=b" sets the name to "a=b". The
        // test below refuses both a word without the sign (-1) and one with nothing in front of it
        // (0).
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            *error = QStringLiteral("\"%1\" is not KEY=VALUE").arg(text);
            return std::nullopt;
        }
        Change change;
        change.key = text.left(equals);
        change.value = text.mid(equals + 1);
        // The port number is a single digit at position 4 and the dot must be at position 5; more
        // than six characters means that a key follows the dot. "port2.baudRate=9600" becomes port
        // 2, key "baudRate", value "9600". "port12.baudRate" has a digit where the dot belongs,
        // goes to the basic branch and is refused as an unknown key.
        if (change.key.startsWith(QLatin1String("port")) && change.key.size() > 6 &&
            change.key.at(5) == QLatin1Char('.')) {
            // This limit is what a record can hold. How many ports the module really has is known
            // after the read, and runModuleSet() checks that then.
            const auto port = numberIn(change.key.mid(4, 1), 1, R::MaxPortRecords);
            if (!port) {
                *error = QStringLiteral("%1: ports are port1 to port%2")
                             .arg(change.key)
                             .arg(R::MaxPortRecords);
                return std::nullopt;
            }
            change.port = int(*port);
            change.key = change.key.mid(6);
            ModuleFields::PortFields probe;
            if (!applyPort(change, probe, error))
                return std::nullopt;
        } else {
            ModuleFields::BasicFields probe;
            if (!applyBasic(change, probe, error))
                return std::nullopt;
        }
        // A key given twice stays in the list twice; the changes are applied in order, so the last
        // one wins.
        changes.append(change);
    }
    return changes;
}

// The module session of the network page on the device of the verb, the answers it gets, and
// the waits of the verbs.
class ModuleRun
{
public:
    // The calls have an order: prepare() reads the options, connect() uses them and creates the
    // session, and the rest needs both. session() and device() dereference pointers that are null
    // until connect() has succeeded.
    explicit ModuleRun(VerbContext &context) : m_context(context) {}
    ~ModuleRun()
    {
        // The filter set in connect() captures this run, while the device is not owned by it and
        // may go on delivering messages. Without the reset, a later message would be written into
        // a destroyed object.
        if (m_device)
            m_device->setMessageFilter({});
    }

    // The search link's sockets and the credentials, from the options. False with a usage error.
    bool prepare(int *exitCode)
    {
        m_search = SearchLinkConfig::forThisMachine();
        // Remembers whether the user chose an address at all. If not, connect() leaves the link's
        // own search configuration alone and m_search goes unused.
        m_searchGiven =
            m_context.has(QStringLiteral("bind")) || m_context.has(QStringLiteral("broadcast"));
        if (m_context.has(QStringLiteral("bind"))) {
            const auto bind =
                endpoint(m_context.value(QStringLiteral("bind")), SearchLinkConfig::SearchPort);
            if (!bind) {
                *exitCode = m_context.usageError(QStringLiteral("--bind takes ADDR[:PORT]"));
                return false;
            }
            // A given address replaces the whole list of local addresses. --bind sets the local
            // port and --broadcast the destination port, so moving a search to another port on
            // both ends takes both options.
            m_search.bindAddresses = {bind->first};
            m_search.port = bind->second;
        }
        if (m_context.has(QStringLiteral("broadcast"))) {
            const auto to = endpoint(m_context.value(QStringLiteral("broadcast")),
                                     SearchLinkConfig::SearchPort);
            if (!to) {
                *exitCode = m_context.usageError(QStringLiteral("--broadcast takes ADDR[:PORT]"));
                return false;
            }
            m_search.broadcastAddress = to->first;
            m_search.broadcastPort = to->second;
        }
        if (m_context.has(QStringLiteral("wait"))) {
            // 0 is allowed: the search then ends as soon as the first module is in the list.
            const auto wait = numberIn(m_context.value(QStringLiteral("wait")), 0, 60000);
            if (!wait) {
                *exitCode = m_context.usageError(QStringLiteral("--wait takes 0 to 60000 ms"));
                return false;
            }
            m_quietMs = int(*wait);
        }
        m_userName = m_context.value(QStringLiteral("user"));
        if (m_context.has(QStringLiteral("password-file"))) {
            QString error;
            if (!readPassword(m_context.value(QStringLiteral("password-file")), &error)) {
                *exitCode = m_context.usageError(error);
                return false;
            }
        }
        return true;
    }

    // Builds the session; the search needs no device connection, "Find via UART" does.
    bool connect(bool toMatrix, int *exitCode)
    {
        ReadNeeds needs;
        needs.connect = toMatrix;
        needs.beforeStart = [this](CtlDevice &device) {
            DeviceLink &link = device.session().link();
            if (m_searchGiven)
                link.setSearchLinkConfig(m_search);
            // Parented to the device, so that they outlive its session.
            m_sender = std::make_unique<LinkSearchSender>(link);
            m_session = new ModuleSession(*m_sender, link, device.device(), &device);
            showMessagesOf(*m_session);
            m_session->setDefaults(ModuleDefaults::read(
                m_context.settings().paths().programFileForReading(ModuleDefaults::FileName)));
            QObject::connect(&link, &DeviceLink::searchDatagramReceived, m_session,
                             &ModuleSession::onSearchDatagram);
            device.changeTargets([this](DispatchTargets &targets) { targets.network = m_session; });
        };
        m_device = m_context.connect(needs);
        if (!m_device) {
            *exitCode = ExitDevice;
            return false;
        }
        // The session's boxes are told again by the operations' results, not as notes.
        m_device->setMessageFilter([](const QString &) { return true; });
        return true;
    }

    ModuleSession &session() { return *m_session; }
    CtlDevice &device() { return *m_device; }
    // Runs an operation on the run's module session; the session's boxes are its result.
    OperationResult run(DeviceOperation &operation) { return DeviceOperation::run(operation); }

    int quietMs() const { return m_quietMs; }

    // The credentials of the page's fields: the module's, as read, for a save.
    QString userName() const { return m_userName; }
    QString password() const { return m_password; }

private:
    bool readPassword(const QString &path, QString *error)
    {
        QFile file;
        if (!UserFiles::open(file, path, error))
            return false;
        // The read is capped, so a wrong file or endless input cannot fill the memory.
        QByteArray line = file.read(MaxPasswordFile);
        // The newline is cut first and a carriage return after it: a line ending in CR LF loses
        // both. In the other order the CR would not yet be the last byte and would stay in the
        // password.
        const qsizetype end = line.indexOf('\n');
        if (end >= 0)
            line.truncate(end);
        if (line.endsWith('\r'))
            line.chop(1);
        m_password = QString::fromUtf8(line);
        if (m_password.size() > R::CredentialSize || !printableAscii(m_password)) {
            // Cleared so that a refused password is not left in the run for a later request.
            m_password.clear();
            *error = QStringLiteral("the password in %1 is not 1 to %2 ASCII characters")
                         .arg(path)
                         .arg(R::CredentialSize);
            return false;
        }
        return true;
    }

    VerbContext &m_context;
    SearchLinkConfig m_search;
    bool m_searchGiven = false;
    int m_quietMs = DefaultQuietMs;
    QString m_userName;
    QString m_password;
    CtlDevice *m_device = nullptr;
    std::unique_ptr<LinkSearchSender> m_sender;
    ModuleSession *m_session = nullptr;
};

int runModuleSearch(VerbContext &context)
{
    ModuleRun run(context);
    int exitCode = ExitUsage;
    if (!run.prepare(&exitCode) || !run.connect(false, &exitCode))
        return exitCode;
    ModuleSearchOperation search(run.device().session(), run.session(), run.quietMs());
    const OperationResult result = run.run(search);
    QJsonArray modules;
    QList<QStringList> rows;
    const ModuleSearchList &list = run.session().list();
    for (int i = 0; i < list.count(); ++i) {
        const ModuleListRow &row = *list.rowAt(i);
        modules.append(rowJson(row));
        rows.append({row.name, row.ipAddress, row.macAddress, row.version});
    }
    const QJsonObject document{{QStringLiteral("modules"), modules}};
    const QString text = alignedTable({uiText("String_DeviceName"), uiText("String_IPAddress"),
                                       uiText("String_MACAddress"), uiText("String_Version")},
                                      rows);
    if (!result.succeeded())
        return context.deviceError(result.message, document);
    return context.done(document, text);
}

// Searches for the module named by the first argument and reads its configuration.
bool findAndRead(VerbContext &context, ModuleRun &run, int *exitCode)
{
    const std::optional<ModuleAddress> address = ModuleAddress::parse(context.argument(0));
    if (!address) {
        *exitCode = context.usageError(
            QStringLiteral("\"%1\" is neither a MAC address (00:11:22:33:44:55) nor an IPv4 "
                           "address")
                .arg(context.argument(0)));
        return false;
    }
    if (!run.connect(false, exitCode))
        return false;
    ModuleReadOperation read(run.device().session(), run.session(), *address, context.argument(0),
                             run.userName(), run.password(), run.quietMs());
    const OperationResult result = run.run(read);
    if (!result.succeeded()) {
        *exitCode = context.deviceError(result.message);
        return false;
    }
    return true;
}

QJsonObject moduleDocument(ModuleRun &run, QString *text)
{
    // The row can be missing, for example when the configuration came through the matrix and no
    // search filled the list; the heading and the "module" object are then left out. In that case
    // the text is appended to the caller's string, so callers pass an empty one.
    const ModuleListRow *row = run.session().list().rowOf(run.session().selectedRowId());
    QString configuration;
    // A separate string is needed because configurationJson() replaces its target and would erase
    // the heading written below.
    QJsonObject document = configurationJson(run.session().record(), &configuration);
    if (row) {
        document.insert(QStringLiteral("module"), rowJson(*row));
        *text = QStringLiteral("%1  %2  %3  version %4\n")
                    .arg(row->name, row->ipAddress, row->macAddress, row->version);
    }
    *text += configuration;
    return document;
}

void noteUnsupportedBauds(const ModuleConfigRecord &record)
{
    for (int index = 0; index < record.portCount; ++index) {
        // Just a note: the rate the module holds is outside the page's table, but the read itself
        // succeeded and the verb goes on.
        if (ModuleFields::portFieldsFrom(record.portRecords[size_t(index)]).baudSupported)
            continue;
        Output::note(QStringLiteral("port %1: %2")
                         .arg(index + 1)
                         .arg(uiText("NAMESPACE_SETTING_NETWORK::Info_BaudRateNotSupported")));
    }
}

int runModuleRead(VerbContext &context)
{
    ModuleRun run(context);
    int exitCode = ExitUsage;
    if (!run.prepare(&exitCode) || !findAndRead(context, run, &exitCode))
        return exitCode;
    noteUnsupportedBauds(run.session().record());
    QString text;
    const QJsonObject document = moduleDocument(run, &text);
    return context.done(document, text);
}

int runModuleSet(VerbContext &context)
{
    QString error;
    const std::optional<QList<Change>> changes = parseChanges(context.arguments().mid(1), &error);
    if (!changes)
        return context.usageError(error);
    ModuleRun run(context);
    int exitCode = ExitUsage;
    if (!run.prepare(&exitCode) || !findAndRead(context, run, &exitCode))
        return exitCode;
    ModuleSession &session = run.session();
    for (const Change &change : *changes) {
        if (change.port > session.portCount())
            return context.usageError(QStringLiteral("the module has %1 port record(s), not %2")
                                          .arg(session.portCount())
                                          .arg(change.port));
    }

    // The fields as the page would show them after the user's changes; only the groups that
    // change are saved.
    ModuleSaveOperation::Changes save;
    ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(session.record().baseBlock);
    bool basicChanged = false;
    for (const Change &change : *changes) {
        if (change.port == 0)
            basicChanged = applyBasic(change, basic, &error) || basicChanged;
    }
    if (basicChanged)
        save.basic = basic;
    for (int port = 1; port <= session.portCount(); ++port) {
        ModuleFields::PortFields fields =
            ModuleFields::portFieldsFrom(session.record().portRecords[size_t(port - 1)]).fields;
        bool portChanged = false;
        for (const Change &change : *changes) {
            if (change.port == port)
                portChanged = applyPort(change, fields, &error) || portChanged;
        }
        if (portChanged)
            save.ports.insert(port - 1, fields);
    }
    ModuleSaveOperation operation(run.device().session(), session, save);
    const OperationResult result = run.run(operation);
    QJsonArray answers;
    QStringList lines;
    for (const StatusAnswer &status : operation.statuses()) {
        const QString message = ModuleSession::statusText(status.operation, status.status);
        answers.append(QJsonObject{{QStringLiteral("operation"), status.operation},
                                   {QStringLiteral("succeeded"), status.status == StatusSuccess},
                                   {QStringLiteral("message"), message}});
        lines << message;
    }
    const int sent = operation.sent();
    QString text;
    QJsonObject document = moduleDocument(run, &text);
    document.insert(QStringLiteral("answers"), answers);
    document.insert(QStringLiteral("sent"), sent);
    if (!result.succeeded())
        return context.deviceError(result.message, document, lines.join(QLatin1Char('\n')));
    if (sent == 0)
        lines << QStringLiteral("nothing to change");
    return context.done(document, lines.join(QLatin1Char('\n')));
}

int runModuleUart(VerbContext &context)
{
    QString error;
    const std::optional<QList<Change>> changes = parseChanges(context.arguments(), &error);
    if (!changes)
        return context.usageError(error);
    // The matrix passes on only the module's IP settings, in its AT line.
    static const QStringList AtKeys{"ipType", "ipAddress", "subnetMask", "gateway"};
    for (const Change &change : *changes) {
        if (change.port != 0 || !AtKeys.contains(change.key))
            return context.usageError(
                QStringLiteral("through the matrix only %1 can be set, not %2")
                    .arg(AtKeys.join(QStringLiteral(", ")), change.key));
    }
    ModuleRun run(context);
    int exitCode = ExitUsage;
    if (!run.prepare(&exitCode) || !run.connect(true, &exitCode))
        return exitCode;
    ModuleSession &session = run.session();
    ModuleUartReadOperation find(run.device().session(), session);
    const OperationResult found = run.run(find);
    if (!found.succeeded())
        return context.deviceError(found.message);

    QString text;
    QJsonObject document = moduleDocument(run, &text);
    if (changes->isEmpty())
        return context.done(document, text);

    ModuleFields::BasicFields basic = ModuleFields::basicFieldsFrom(session.record().baseBlock);
    for (const Change &change : *changes)
        applyBasic(change, basic, &error);
    ModuleUartSaveOperation save(run.device().session(), session, basic);
    const OperationResult saved = run.run(save);
    const QString line = QString::fromLatin1(save.line().trimmed());
    document.insert(QStringLiteral("sent"), line);
    if (!saved.succeeded())
        return context.deviceError(saved.message, document);
    document.insert(QStringLiteral("acknowledged"), true);
    return context.done(document, QStringLiteral("%1\n%2").arg(line, saved.message));
}

// prepare() asks for these names by the same strings, so a renamed option has to change in both
// places. The list is also used in the registration below and therefore has to be defined above
// it: objects in one source file are initialized in the order of their definitions.
const QList<VerbOption> SearchOptions{
    {QStringLiteral("bind"), QStringLiteral("ADDR[:PORT]"),
     QStringLiteral("search from this local address only (default: every local IPv4 address, "
                    "port 1901)")},
    {QStringLiteral("broadcast"), QStringLiteral("ADDR[:PORT]"),
     QStringLiteral("send the search there (default 255.255.255.255:1901)")},
    {QStringLiteral("wait"), QStringLiteral("MS"),
     QStringLiteral("keep listening this long after the last new module answered (default "
                    "1000)")},
};

// Works on a copy, so SearchOptions stays without the credentials for "module search", which reads
// no configuration and needs none.
QList<VerbOption> withCredentials(QList<VerbOption> options)
{
    options.append({QStringLiteral("user"), QStringLiteral("NAME"),
                    QStringLiteral("the module's user name (default: the factory default)")});
    options.append({QStringLiteral("password-file"), QStringLiteral("FILE"),
                    QStringLiteral("read the module's password from the first line of FILE "
                                   "(- : standard input; default: the factory default)")});
    return options;
}

// The times and counts are written out as text and do not follow the constants; a change to the
// search's timing has to be repeated here.
const QString ModuleHelp = QStringLiteral(
    "Modules are found by a UDP broadcast on port 1901 from every local IPv4 address; a search "
    "request waits 500 ms for an answer and is tried 5 times (\"Network timeout!\"). MODULE is "
    "the module's MAC address (00:11:22:33:44:55) or IP address. The password is never "
    "printed.");

// The two numbers after each help text are the least and the most arguments, with -1 for no upper
// limit. "module set" asks for at least 2, the module and one change, while "module uart" accepts
// none and then just reads.
const VerbRegistration registration{
    {QStringLiteral("module search"), QString(),
     QStringLiteral("list the network modules that answer the search (name, IP, MAC, version)"),
     ModuleHelp, 0, 0, SearchOptions, runModuleSearch},
    {QStringLiteral("module read"), QStringLiteral("MODULE"),
     QStringLiteral("print a network module's configuration: basic config and port records"),
     ModuleHelp, 1, 1, withCredentials(SearchOptions), runModuleRead},
    {QStringLiteral("module set"), QStringLiteral("MODULE KEY=VALUE [KEY=VALUE...]"),
     QStringLiteral("change a network module's configuration and save it in the module"),
     ModuleHelp +
         QStringLiteral(
             "\nKeys of the basic config: deviceName, ipType (dhcp, static), ipAddress, "
             "subnetMask, gateway, upnpPort, httpPort, deviceId, deviceIdType. Keys of port "
             "record N: portN.baudRate, portN.dataBits, portN.parity (none, odd, even, mark, "
             "space), portN.stopBits, portN.flowControl (none, hardware, rs485), "
             "portN.devicePort, portN.pcPort, portN.pcAddress, portN.workMode (udp, tcpClient, "
             "udpServer, tcpServer, httpdClient, webToSerial, tcpAuto), portN.modbusTcp, "
             "portN.syncBaudRate (on, off), portN.packageLength, portN.packageTime, "
             "portN.tcpServerConnections (1-8), portN.tcpServerStyle (transparent, asIdDiscard, "
             "asIdBroadcast). Every value is checked before anything is sent; the basic config "
             "and each changed port are sent as the network page's Save Config buttons send "
             "them, and the verb is done when the module has confirmed every request. Bytes the "
             "keys do not cover are written back as they were read."),
     2, -1, withCredentials(SearchOptions), runModuleSet},
    {QStringLiteral("module uart"),
     QStringLiteral("[KEY=VALUE...]"),
     QStringLiteral("Find via UART: the network module through the matrix; set its IP"),
     QStringLiteral("Connects to the matrix (--port or --net) and asks it for its network "
                    "module's settings. With ipType (dhcp, static), ipAddress, subnetMask or "
                    "gateway given, the matrix passes the module the AT+WANN line and the verb "
                    "waits for its acknowledgement."),
     0,
     -1,
     {},
     runModuleUart},
};

} // namespace
