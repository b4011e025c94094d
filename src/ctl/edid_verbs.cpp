// The EDID verbs of qelvo-ctl: the extender TX unit's EDID read into a .bin file and a .bin file
// written to it, through the core's EDID operations (sixteen parts, each waiting for its own
// answer, and the byte-sum check of a read).
#include "base/text_tables.h"
#include "ctl/progress_line.h"
#include "ctl/user_files.h"
#include "ctl/verb_context.h"
#include "edid/edid_buffer.h"
#include "edid/edid_file.h"
#include "edid/edid_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <cstdio>

namespace {

constexpr char StdStream[] = "-";
// The unit word in front of FILE: only the TX unit holds an EDID the transfer reaches.
std::optional<QString> fileArgument(VerbContext &context, int *exitCode)
{
    if (context.arguments().size() == 1) {
        // "edid read tx" names the unit and forgot the file.
        if (context.argument(0) == QLatin1String("tx")) {
            *exitCode = context.usageError(QStringLiteral("give the FILE after tx"));
            return std::nullopt;
        }
        return context.argument(0);
    }
    const QString unit = context.argument(0);
    if (unit == QLatin1String("tx"))
        return context.argument(1);
    if (VerbContext::portNumber(unit))
        *exitCode = context.usageError(
            QStringLiteral("the EDID transfer reaches the extender's TX unit only; say tx, not "
                           "port %1")
                .arg(unit));
    else
        *exitCode = context.usageError(QStringLiteral("say tx, not \"%1\"").arg(unit));
    return std::nullopt;
}

// Connects and waits for the TX unit's system information, which tells whether the unit
// answering is a TX unit: an RX unit has no EDID to transfer. Null after the failure was
// printed; the exit code is then in *exitCode.
CtlDevice *connectToTx(VerbContext &context, int *exitCode)
{
    ReadNeeds needs;
    needs.matrix = false;
    needs.txSystemInfo = true;
    CtlDevice *device = context.connect(needs);
    if (!device) {
        *exitCode = ExitDevice;
        return nullptr;
    }
    if (!device->extender().reportingUnitIsTx()) {
        *exitCode = context.deviceError(
            QStringLiteral("the extender unit that answered is an RX unit; the EDID transfer "
                           "needs the TX unit"));
        return nullptr;
    }
    return device;
}

// Runs the transfer with its progress line. The link's own messages ("device response
// timeout") are the operation's result here, so they are not printed as notes besides it.
OperationResult runTransfer(VerbContext &context, CtlDevice &device,
                            EdidTransferOperation &operation, const QString &what)
{
    device.setMessageFilter([](const QString &) { return true; });
    context.progress().start(what);
    QObject::connect(&operation, &EdidTransferOperation::progressed, &device,
                     [&context](int parts) { context.progress().update(parts, Edid::PartCount); });
    const OperationResult result = DeviceOperation::run(operation);
    context.progress().clear();
    device.setMessageFilter({});
    return result;
}

QJsonArray viewLines(const EdidBuffer &buffer)
{
    QJsonArray lines;
    for (int part = 0; part < Edid::PartCount; ++part)
        lines.append(formatEdidLine(buffer.data() + part * Edid::PartSize));
    return lines;
}

int byteSum(const EdidBuffer &buffer)
{
    uint8_t sum = 0;
    for (const uint8_t byte : buffer)
        sum = uint8_t(sum + byte);
    return sum;
}

int runEdidRead(VerbContext &context)
{
    int exitCode = ExitUsage;
    const std::optional<QString> chosen = fileArgument(context, &exitCode);
    if (!chosen)
        return exitCode;
    const bool toStdout = *chosen == QLatin1String(StdStream);
    // The name the Save button would use: ".bin" when the file name has no dot.
    const QString path = toStdout ? *chosen : EdidFile::savePath(*chosen);
    // Checked before the transfer, which takes a few seconds.
    if (!toStdout) {
        const QFileInfo target(path);
        if (target.isDir() || !target.absoluteDir().exists())
            return context.usageError(QStringLiteral("%1 %2 cannot be written")
                                          .arg(uiText("Info_EDID_SaveFailed"), path));
    }

    CtlDevice *device = connectToTx(context, &exitCode);
    if (!device)
        return exitCode;
    QJsonObject document{{QStringLiteral("unit"), QStringLiteral("tx")},
                         {QStringLiteral("file"), path}};
    EdidReadOperation read(device->session());
    const OperationResult result =
        runTransfer(context, *device, read, QStringLiteral("reading the TX unit's EDID"));
    document.insert(QStringLiteral("partsReceived"), read.partsReceived());
    // A failed read never replaces a file: what arrived may be a cut or altered EDID.
    if (!result.succeeded())
        return context.deviceError(result.message, document);
    const std::optional<EdidBuffer> buffer = read.edid();
    if (toStdout) {
        // The file itself is what the verb prints.
        UserFiles::toStandardOutput(QByteArrayView(reinterpret_cast<const char *>(buffer->data()),
                                                   qsizetype(buffer->size())));
        return ExitDone;
    }
    // The Save button's message stands for any failure of the save.
    QString saveError;
    if (!UserFiles::save(path,
                         QByteArrayView(reinterpret_cast<const char *>(buffer->data()),
                                        qsizetype(buffer->size())),
                         &saveError))
        return context.deviceError(
            QStringLiteral("%1 %2").arg(uiText("Info_EDID_SaveFailed"), path), document);
    document.insert(QStringLiteral("bytes"), Edid::Size);
    document.insert(QStringLiteral("byteSum"), byteSum(*buffer));
    document.insert(QStringLiteral("edid"), viewLines(*buffer));
    return context.done(
        document, formatEdidView(*buffer).replace(QLatin1String("\r\n"), QLatin1String("\n")) +
                      QStringLiteral("\nread the TX unit's EDID into %1").arg(path));
}

// The bytes of FILE (or of standard input) as the Load button reads them: up to 256, zeros after
// a shorter file. Nothing with the message for an unreadable or empty file.
std::optional<EdidBuffer> readEdidSource(const QString &path, qint64 *size, QString *error)
{
    QFile file;
    const bool fromStdin = path == QLatin1String(StdStream);
    const bool opened = fromStdin ? file.open(stdin, QIODevice::ReadOnly)
                                  : (file.setFileName(path),
                                     !QFileInfo(path).isDir() && file.open(QIODevice::ReadOnly));
    if (!opened) {
        *error =
            QStringLiteral("%1 %2: %3")
                .arg(uiText("Info_EDID_OpenFailed"), path,
                     QFileInfo(path).isDir() ? QStringLiteral("a folder") : file.errorString());
        return std::nullopt;
    }
    // One byte more than an EDID tells a longer file apart.
    const QByteArray bytes = file.read(Edid::Size + 1);
    *size = fromStdin ? bytes.size() : qMax(file.size(), qint64(bytes.size()));
    if (bytes.isEmpty()) {
        // Sending 256 zero bytes would wipe the unit's EDID.
        *error = QStringLiteral("%1: %2").arg(path, uiText("Info_EDID_ContentEmpty"));
        return std::nullopt;
    }
    EdidBuffer buffer{};
    std::copy_n(bytes.constData(), qMin(qsizetype(Edid::Size), bytes.size()),
                reinterpret_cast<char *>(buffer.data()));
    return buffer;
}

int runEdidWrite(VerbContext &context)
{
    int exitCode = ExitUsage;
    const std::optional<QString> path = fileArgument(context, &exitCode);
    if (!path)
        return exitCode;
    qint64 size = 0;
    QString error;
    const std::optional<EdidBuffer> buffer = readEdidSource(*path, &size, &error);
    if (!buffer)
        return context.usageError(error);
    if (size > Edid::Size)
        Output::note(QStringLiteral("%1 has more than %2 bytes; the first %2 are written")
                         .arg(*path)
                         .arg(Edid::Size));

    CtlDevice *device = connectToTx(context, &exitCode);
    if (!device)
        return exitCode;
    QJsonObject document{{QStringLiteral("unit"), QStringLiteral("tx")},
                         {QStringLiteral("file"), *path},
                         {QStringLiteral("bytes"), Edid::Size},
                         {QStringLiteral("byteSum"), byteSum(*buffer)}};
    EdidWriteOperation write(device->session(), *buffer);
    const OperationResult result =
        runTransfer(context, *device, write, QStringLiteral("writing the TX unit's EDID"));
    document.insert(QStringLiteral("partsAcknowledged"), write.partsReceived());
    if (!result.succeeded())
        return context.deviceError(result.message, document);
    return context.done(document,
                        QStringLiteral("wrote %1 to the TX unit's EDID (%2 parts acknowledged)")
                            .arg(*path)
                            .arg(write.partsReceived()));
}

const QString TransferHelp = QStringLiteral(
    "The EDID goes to or from the extender's TX unit in 16 parts of 16 bytes; each part waits "
    "2000 ms for its answer and is tried twice. FILE is a raw 256-byte .bin file; - stands for "
    "standard %1.");

const VerbRegistration registration{
    {QStringLiteral("edid read"),
     QStringLiteral("[tx] FILE"),
     QStringLiteral("read the TX unit's EDID into a .bin file (FILE - : standard output)"),
     TransferHelp.arg(QStringLiteral("output")) +
         QStringLiteral(" A name without a dot gets \".bin\". The read counts only when all 16 "
                        "parts arrived and the 256 bytes sum to 0 (a valid two-block EDID); "
                        "otherwise the file is left as it was."),
     1,
     2,
     {},
     runEdidRead,
     /*lastArgumentIsOutputFile=*/true},
    {QStringLiteral("edid write"),
     QStringLiteral("[tx] FILE"),
     QStringLiteral("write a .bin file to the TX unit's EDID (FILE - : standard input)"),
     TransferHelp.arg(QStringLiteral("input")) +
         QStringLiteral(" A shorter file is padded with zero bytes, a longer one is cut at 256 "
                        "bytes; an empty file is refused. Done when the unit has echoed every "
                        "part with the same bytes."),
     1,
     2,
     {},
     runEdidWrite},
};

} // namespace
