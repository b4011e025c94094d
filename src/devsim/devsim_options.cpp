// Command line parsing of qelvo-devsim.
#include "devsim/devsim_options.h"

#include <QCommandLineParser>
#include <QHostAddress>

namespace Devsim {

namespace {

// One row of the table of numeric options: both limits are inclusive, and the target is written
// only when the text passes. The target must be an int, which is why narrower fields go through
// local variables.
struct IntOption
{
    const char *name;
    int minimum;
    int maximum;
    int *target;
};

// Leaves the value untouched on failure, so a default already there survives. Empty text, text
// with other characters and numbers too big for an int all count as failures.
bool parseNumber(const QString &text, int minimum, int maximum, int *value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < minimum || number > maximum)
        return false;
    *value = number;
    return true;
}

// "PORT" or "HOST:PORT"; hostRequired for the client side, which has no sensible default.
bool parseHostPort(const QString &text, const QString &defaultHost, bool hostRequired,
                   HostPort *result)
{
    // Splits at the last colon, so earlier colons stay in the host part. "7000" takes the default
    // host, while ":7000" has an empty host and is refused. The host is not checked to be an
    // address or a known name.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon >= 0 ? text.left(colon) : defaultHost;
    const QString portText = colon >= 0 ? text.mid(colon + 1) : text;
    if ((hostRequired && colon < 0) || host.isEmpty())
        return false;
    int port = 0;
    // Port 0 is allowed only on the listening side, where it lets the system pick a port; a client
    // has to be given a real one to connect to.
    if (!parseNumber(portText, hostRequired ? 1 : 0, 65535, &port))
        return false;
    // Both parts have passed by now, so a refused text leaves the result as it was.
    result->host = host;
    result->port = static_cast<quint16>(port);
    return true;
}

// Collects into a local list first, so one bad code leaves the caller's list unchanged. Empty
// parts count as bad: "3,7" is accepted and "3,,7" is not.
bool parseTypes(const QString &text, QList<int> *types)
{
    QList<int> parsed;
    for (const QString &part : text.split(QLatin1Char(','))) {
        int code = 0;
        if (!parseNumber(part.trimmed(), 0, 12, &code))
            return false;
        parsed.append(code);
    }
    *types = parsed;
    return !parsed.isEmpty();
}

// The one list behind both the help text and the parser, so the two cannot drift apart. Names are
// matched as plain strings in parseDevsimOptions(): renaming one here needs the same change there,
// and a new option has no effect until it is read there.
QList<QCommandLineOption> optionList()
{
    // Giving a value name is what makes the parser expect an argument after the option; flag()
    // leaves it out, so its options are simply set or not.
    const auto value = [](const char *name, const char *description, const char *valueName) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                                  QString::fromLatin1(valueName));
    };
    const auto flag = [](const char *name, const char *description) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description));
    };
    // The ranges and defaults in these texts are for the reader only. The limits are enforced in
    // parseDevsimOptions(), so a changed range has to be edited in both places.
    return {
        value("outputs", "Matrix outputs M (1-255, default 16).", "M"),
        value("inputs", "Matrix inputs N (1-255, default 16).", "N"),
        flag("enhanced", "Report an enhanced device."),
        value("chassis", "Report this chassis size (1-255).", "C"),
        value("modes", "Report this mode count (0-255).", "K"),
        flag("alt-uhd", "Report the alternative UHD format set."),
        value("scene-count", "Scenes the device keeps itself (0-255, default 0).", "S"),
        flag("entry-has-input", "Layout entries carry the routed input."),
        value("layout", "Start with a stored wall: one stitched group of RxC screens (1-16 each).",
              "RxC"),
        value("input-types", "Board type codes of the inputs, repeated (default 3).", "LIST"),
        value("output-types", "Board type codes of the outputs, repeated (default 7).", "LIST"),
        value("pty", "Serve a pseudo-terminal linked at PATH.", "PATH"),
        value("tcp-server", "Listen for the tool on [HOST:]PORT (0 picks a port).", "ADDR"),
        value("tcp-client", "Connect to the tool listening on HOST:PORT.", "ADDR"),
        value("udp", "Take datagrams on [HOST:]PORT (0 picks a port).", "ADDR"),
        value("search-port", "Network module UDP port (default 1901, 0 picks one).", "PORT"),
        value("search-bind", "Network module bind address (default 0.0.0.0).", "ADDR"),
        flag("no-search", "Run without the network module's UDP port."),
        value("module-ip", "Network module IP address (default 127.0.0.1).", "ADDR"),
        value("module-user", "Network module user name (default quvel).", "NAME"),
        value("module-password", "Network module password (default quvel).", "TEXT"),
        value("module-ports", "Network module port records (1-3, default 1).", "P"),
        value("module-pc-port", "PC port of the module's port records (default 5001).", "PORT"),
        value("module-answer-to",
              "Send the module's answers to ADDR on the asker's port instead of the asker "
              "(255.255.255.255 answers by broadcast).",
              "ADDR"),
        value("module-fail", "Answer 'E' to these module operations (comma-separated 2-11).",
              "LIST"),
        value("drop-every", "Ignore every K-th request.", "K"),
        value("junk-every", "Prefix every K-th answer with junk bytes.", "K"),
        value("bad-checksum-every", "Damage the checksum of every K-th answer frame.", "K"),
        value("delay-ms", "Answer D milliseconds late.", "D"),
        value("delay-every", "Answer only every K-th request late (with --delay-ms).", "K"),
        value("close-after", "Close the link after K requests.", "K"),
        value("close-every", "Close the link after every K-th request (a pty comes back).", "K"),
        flag("close-mid-frame", "A closing link sends only half of its last answer frame."),
        value("gap-every", "Send every K-th answer frame in two pieces.", "K"),
        value("gap-ms", "The pause between the two pieces (default 50).", "D"),
        value("noise-every", "Follow every K-th answer with 1 to 16 random bytes.", "K"),
        value("switch-every", "After every K-th request switch a random route on the front panel.",
              "K"),
        value("fault-seed", "Seed of the random faults (default 1).", "S"),
        value("edid-alter-byte", "Answer EDID reads with byte B (0-255) changed.", "B"),
        value("edid-silent-part", "Leave the EDID part lines of part P (1-16) unanswered.", "P"),
        value("refuse-code", "Refuse every request with command code C (0-255).", "C"),
        value("log", "Write a JSON line per message to FILE.", "FILE"),
        value("pace-baud",
              "Carry requests and answers no faster than a serial line at RATE baud, 8N1 "
              "(57600: 5760 bytes/s), so that the tool waits as long as on the device's wire.",
              "RATE"),
        flag("console", "Take front-panel commands on standard input, one a line: "
                        "\"route IN OUT\" switches input IN to output OUT (counted from 1); "
                        "\"routes\" prints the input of every output; \"faults off\" ends "
                        "the faults; \"run TRANSPORT NAME\" names the tool run in the log's "
                        "records of that transport (pty, tcp-server, tcp-client, udp)."),
        flag("help", "Show this help."),
        flag("version", "Show the version."),
    };
}

} // namespace

// Builds its own parser, so the help text is available without parsing a command line first.
QString devsimUsage()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated matrix switcher, extender pair and network module."));
    parser.addOptions(optionList());
    return parser.helpText();
}

// On false, errorText says why and the options may already be partly filled, so they should not be
// used. Numeric options that are absent keep the values the caller passed in; switches, pty paths
// and the log path are overwritten whether given or not.
bool parseDevsimOptions(const QStringList &arguments, DevsimOptions *options, QString *errorText)
{
    QCommandLineParser parser;
    // Makes "-outputs 8" mean the same as "--outputs 8"; by default Qt would read a single dash as
    // a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(optionList());
    // parse() takes the first element for the program name, so one is put in front; without it the
    // first real argument would be skipped. Unlike process(), it returns on an error and does not
    // end the program.
    if (!parser.parse(QStringList{QStringLiteral("qelvo-devsim")} + arguments)) {
        *errorText = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *errorText = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]);
        return false;
    }
    DevsimOptions &o = *options;
    // Answered before the values are checked, so "--help --outputs 900" succeeds even though 900
    // is out of range. An unknown option or a stray argument has already failed above.
    if (parser.isSet(QStringLiteral("help"))) {
        o.helpRequested = true;
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        o.versionRequested = true;
        return true;
    }

    int searchPort = o.searchBind.port;
    int modulePorts = o.module.portCount;
    int modulePcPort = o.module.pcPort;
    int seed = int(o.faults.seed);
    // Ranges also protect the later conversions: 65535 is the largest port that fits in 16 bits,
    // and the seed's upper limit is the largest int.
    const IntOption numbers[] = {
        {"outputs", 1, 255, &o.matrix.outputs},
        {"inputs", 1, 255, &o.matrix.inputs},
        {"chassis", 1, 255, &o.matrix.chassis},
        {"modes", 0, 255, &o.matrix.modes},
        {"scene-count", 0, 255, &o.matrix.sceneCount},
        {"search-port", 0, 65535, &searchPort},
        {"module-ports", 1, 3, &modulePorts},
        {"module-pc-port", 1, 65535, &modulePcPort},
        {"drop-every", 1, 1000000, &o.faults.dropEvery},
        {"junk-every", 1, 1000000, &o.faults.junkEvery},
        {"bad-checksum-every", 1, 1000000, &o.faults.badChecksumEvery},
        {"delay-ms", 0, 600000, &o.faults.delayMs},
        {"delay-every", 1, 1000000, &o.faults.delayEvery},
        {"close-after", 1, 1000000, &o.faults.closeAfter},
        {"close-every", 1, 1000000, &o.faults.closeEvery},
        {"gap-every", 1, 1000000, &o.faults.gapEvery},
        {"gap-ms", 0, 600000, &o.faults.gapMs},
        {"noise-every", 1, 1000000, &o.faults.noiseEvery},
        {"switch-every", 1, 1000000, &o.faults.switchEvery},
        {"fault-seed", 0, 2147483647, &seed},
        {"edid-alter-byte", 0, 255, &o.faults.edidAlterByte},
        {"edid-silent-part", 1, 16, &o.faults.edidSilentPart},
        {"refuse-code", 0, 255, &o.faults.refuseCode},
        {"pace-baud", 1, 10000000, &o.paceBaud},
    };
    // The first bad row in table order is the one reported, whatever the order on the command
    // line. Absent options must be skipped, since their empty value would fail as a number. When
    // an option is repeated, value() returns the last one.
    for (const IntOption &number : numbers) {
        const QString name = QString::fromLatin1(number.name);
        if (parser.isSet(name) &&
            !parseNumber(parser.value(name), number.minimum, number.maximum, number.target)) {
            *errorText = QStringLiteral("--%1 needs a number from %2 to %3, not \"%4\"")
                             .arg(name)
                             .arg(number.minimum)
                             .arg(number.maximum)
                             .arg(parser.value(name));
            return false;
        }
    }
    // Reached only when all numbers have passed, so these casts lose nothing.
    o.searchBind.port = static_cast<quint16>(searchPort);
    o.faults.seed = unsigned(seed);
    o.faults.closeMidFrame = parser.isSet(QStringLiteral("close-mid-frame"));
    o.module.portCount = modulePorts;
    o.module.pcPort = static_cast<uint16_t>(modulePcPort);
    if (parser.isSet(QStringLiteral("module-fail"))) {
        // Each operation becomes one bit of the mask: "2,11" sets bits 2 and 11, which is 0x0804.
        // Repeating a number changes nothing, and bits set beforehand stay set. The upper limit of
        // 11 fits well inside the 16-bit field.
        for (const QString &item : parser.value(QStringLiteral("module-fail")).split(',')) {
            int operation = 0;
            if (!parseNumber(item, 2, 11, &operation)) {
                *errorText =
                    QStringLiteral("--module-fail needs operations 2 to 11, not \"%1\"").arg(item);
                return false;
            }
            o.module.failingOperations |= uint16_t(1u << operation);
        }
    }

    // Plain assignments, so leaving a switch out turns the setting off even if the caller had it
    // on.
    o.matrix.enhanced = parser.isSet(QStringLiteral("enhanced"));
    o.matrix.altUhd = parser.isSet(QStringLiteral("alt-uhd"));
    o.matrix.entryHasInput = parser.isSet(QStringLiteral("entry-has-input"));
    // Pairs each option name with its list so that both share one check and one message. A list
    // given here replaces the earlier one; without the option it stays.
    for (const auto &[name, target] : {std::pair{"input-types", &o.matrix.inputTypes},
                                       std::pair{"output-types", &o.matrix.outputTypes}}) {
        const QString option = QString::fromLatin1(name);
        if (parser.isSet(option) && !parseTypes(parser.value(option), target)) {
            *errorText =
                QStringLiteral("--%1 needs comma-separated board type codes 0 to 12").arg(option);
            return false;
        }
    }

    // "2x3" means two rows and three columns. The separator is a lower-case x, so "2X3" is
    // refused, as is "2x3x4" with its three parts. Rows and columns are stored together only after
    // both pass.
    if (parser.isSet(QStringLiteral("layout"))) {
        const QStringList parts = parser.value(QStringLiteral("layout")).split(QLatin1Char('x'));
        int rows = 0;
        int columns = 0;
        if (parts.size() != 2 || !parseNumber(parts[0], 1, 16, &rows) ||
            !parseNumber(parts[1], 1, 16, &columns)) {
            *errorText = QStringLiteral("--layout needs ROWSxCOLUMNS, each 1 to 16, not \"%1\"")
                             .arg(parser.value(QStringLiteral("layout")));
            return false;
        }
        o.matrix.layoutRows = rows;
        o.matrix.layoutColumns = columns;
    }

    // values() returns each occurrence, so --pty can be repeated to name several paths.
    o.ptyPaths = parser.values(QStringLiteral("pty"));
    const QString anyHost = QStringLiteral("0.0.0.0");
    const struct
    {
        const char *name;
        bool hostRequired;
        QList<HostPort> *target;
    } endpoints[] = {{"tcp-server", false, &o.tcpServers},
                     {"tcp-client", true, &o.tcpClients},
                     {"udp", false, &o.udpPorts}};
    for (const auto &endpoint : endpoints) {
        const QString name = QString::fromLatin1(endpoint.name);
        // Repeated options add one endpoint each, in command line order. They are appended, so
        // entries already in the caller's list remain.
        for (const QString &text : parser.values(name)) {
            HostPort hostPort;
            if (!parseHostPort(text, anyHost, endpoint.hostRequired, &hostPort)) {
                *errorText = QStringLiteral("--%1 needs %2, not \"%3\"")
                                 .arg(name,
                                      endpoint.hostRequired ? QStringLiteral("HOST:PORT")
                                                            : QStringLiteral("[HOST:]PORT"),
                                      text);
                return false;
            }
            endpoint.target->append(hostPort);
        }
    }

    // Search is on unless switched off. searchRequired records separately that the user named a
    // search port or address, so the two are independent: --no-search together with --search-port
    // leaves search off and searchRequired set.
    o.search = !parser.isSet(QStringLiteral("no-search"));
    o.searchRequired =
        parser.isSet(QStringLiteral("search-port")) || parser.isSet(QStringLiteral("search-bind"));
    for (const auto &[name, target] :
         {std::pair{"search-bind", &o.searchBind.host}, std::pair{"module-ip", &o.module.address},
          std::pair{"module-answer-to", &o.moduleAnswerAddress}}) {
        const QString option = QString::fromLatin1(name);
        if (parser.isSet(option)) {
            const QString text = parser.value(option);
            QHostAddress address;
            // setAddress() parses literal addresses and looks up no names, so "localhost" is
            // refused. The protocol test is needed as well, because "::1" parses correctly but is
            // IPv6.
            if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol) {
                *errorText =
                    QStringLiteral("--%1 needs an IPv4 address, not \"%2\"").arg(option, text);
                return false;
            }
            *target = text;
        }
    }
    if (parser.isSet(QStringLiteral("module-user")))
        o.module.userName = parser.value(QStringLiteral("module-user"));
    if (parser.isSet(QStringLiteral("module-password")))
        o.module.password = parser.value(QStringLiteral("module-password"));
    // Checked after both fields are filled, so it covers values the caller supplied as well as
    // those from the command line. Five characters pass, six do not.
    if (o.module.userName.size() > 5 || o.module.password.size() > 5) {
        *errorText = QStringLiteral("the module's user name and password hold 5 characters each");
        return false;
    }
    // Without --log this stores an empty path, replacing a path the caller may have set.
    o.logPath = parser.value(QStringLiteral("log"));
    o.console = parser.isSet(QStringLiteral("console"));
    return true;
}

} // namespace Devsim
