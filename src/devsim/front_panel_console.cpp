// Front-panel commands read line by line from standard input.
#include "devsim/front_panel_console.h"

#include "devsim/json_traffic_log.h"
#include "devsim/simulated_device.h"

#include <QList>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace Devsim {

// The device is kept as a plain pointer and is not owned here, so it has to outlive the console.
// Nothing is read until start() sets up the notifier.
FrontPanelConsole::FrontPanelConsole(SimulatedDevice *device, QObject *parent)
    : QObject(parent), m_device(device)
{
}

bool FrontPanelConsole::start(QString *errorText)
{
    // The notifier is a child of the console, so it stops watching and goes away together with it.
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    if (!m_notifier->isValid()) {
        *errorText = QStringLiteral("cannot watch standard input for front-panel commands");
        return false;
    }
    connect(m_notifier, &QSocketNotifier::activated, this, &FrontPanelConsole::readInput);
    return true;
}

void FrontPanelConsole::readInput()
{
    char buffer[1024];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // An interrupted or would-block read is no end of input; returning leaves the notifier
    // enabled, so the next activation tries again.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero is end of input and any other negative count a real failure. The notifier has to be
    // switched off, since a descriptor at its end stays readable and would wake the event loop
    // without pause.
    if (count <= 0) {
        // End of input: the panel stays as it is, the device keeps running.
        m_notifier->setEnabled(false);
        return;
    }
    // A read may end in the middle of a line, so the bytes gather here: "rou" and then "te 3 5\n"
    // still make one command.
    m_pending.append(buffer, count);
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        const QString complaint = execute(line);
        if (!complaint.isEmpty())
            std::fprintf(stderr, "qelvo-devsim: %s\n", qPrintable(complaint));
    }
    // A line without its end that has grown this long is not a command.
    if (m_pending.size() > 4096)
        m_pending.clear();
}

QString FrontPanelConsole::execute(const QByteArray &line)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() == 3 && words[0] == "route") {
        bool inputOk = false;
        bool outputOk = false;
        const int input = words[1].toInt(&inputOk);
        const int output = words[2].toInt(&outputOk);
        if (inputOk && outputOk && m_device->frontPanelSwitch(input - 1, output - 1))
            return {};
        return QStringLiteral("no such port in \"%1\"").arg(QString::fromUtf8(line));
    }
    // Not front-panel keys: what a soak test needs to end its faults and compare the routes.
    if (words.size() == 2 && words[0] == "faults" && words[1] == "off") {
        m_device->faults().stop();
        std::printf("faults off\n");
        std::fflush(stdout);
        return {};
    }
    // "run TRANSPORT NAME...": the traffic log names the tool run on that transport; the echo
    // tells the caller the name is in place before it starts the run.
    if (words.size() >= 2 && words[0] == "run") {
        const QString transport = QString::fromUtf8(words[1]);
        const QString name = QString::fromUtf8(words.mid(2).join(' '));
        m_device->log()->setRun(transport, name);
        std::printf("run %s\n", line.simplified().mid(4).constData());
        std::fflush(stdout);
        return {};
    }
    if (words.size() == 1 && words[0] == "routes") {
        const MatrixModel &matrix = m_device->matrix();
        QByteArray report("routes");
        for (int output = 0; output < matrix.config().outputs; ++output)
            report += ' ' + QByteArray::number(matrix.routedInput(output) + 1);
        std::printf("%s\n", report.constData());
        std::fflush(stdout);
        return {};
    }
    return QStringLiteral("unknown front-panel command \"%1\" (try: route IN OUT)")
        .arg(QString::fromUtf8(line));
}

} // namespace Devsim
