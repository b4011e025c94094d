// Connecting, reading and waiting for answers on the command line.
#include "ctl/ctl_device.h"

#include "base/instance_lock.h"
#include "base/platform.h"
#include "base/settings.h"
#include "base/text_tables.h"
#include "ctl/ctl_notifier.h"
#include "ctl/output.h"
#include "ctl/progress_line.h"
#include "link/control_frame.h"
#include "link/link_channel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// Opens the device session and gives the verbs blocking waits on top of its asynchronous events.
// Frames, messages and link changes set flags and texts, then call m_wake, which re-checks the
// condition of the event loop running in runLoop. The public waits and the read in open() all go
// through that loop. A failure text, once recorded, is not cleared, so later waits fail at once.
// open() must come before the port names are used, since it creates them.
constexpr uint8_t RouteTableCode = 0x11;
constexpr uint8_t TxSystemInfoCode = 0xAF;
constexpr uint8_t RxSystemInfoCode = 0xDD;
// Conditions that no answer announces (a probe timer expiring) are looked at this often.
constexpr int PollMs = 10;

// One clock started on first use, so that its readings can be subtracted from each other. Until a
// frame arrives m_lastFrameMs is 0, and the quiet time counts from that first use.
QElapsedTimer &steadyClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer;
}

// The desktop program says "Access denied!" for a port it cannot open; on the command line a port
// that the user may use but another program holds is named as such.
QString explainPortInUse(const QString &port, const QString &message)
{
    // Both conditions must hold: the message starts with the port and the access-denied text, and
    // another program holds the port. Otherwise the message is kept, as for a user without
    // permission.
    const QString denied = QStringLiteral("%1 %2").arg(port, uiText("Hint_COM_AccessDenied"));
    if (!message.startsWith(denied) || !Platform::serialPortHeldByOther(port))
        return message;
    return QStringLiteral("%1: another program is using the port.").arg(port);
}

// Timeouts are recognised by exact text, so a reworded timeout message would no longer end a wait.
bool isTimeoutText(const QString &text)
{
    return text == LinkChannel::timeoutText(LinkKind::Serial) ||
           text == LinkChannel::timeoutText(LinkKind::Network) ||
           text == uiText("Hint_DeviceResponseTimeout");
}

} // namespace

CtlDevice::CtlDevice(Settings &settings, CtlNotifier &notifier, ProgressLine &progress,
                     QObject *parent)
    : QObject(parent), m_settings(settings), m_notifier(notifier), m_progress(progress)
{
    // Messages may come from the link threads; they are judged on this one.
    m_notifier.setHandler([this](Severity severity, const QString &text) {
        // Queued messages are delivered only when events are processed, which is why the failure
        // paths call processEvents() before they read m_lastMessage.
        QMetaObject::invokeMethod(
            this, [this, severity, text] { onMessage(severity, text); }, Qt::QueuedConnection);
    });
    connect(&m_session, &DeviceSession::frameDispatched, this, &CtlDevice::onFrame);
    connect(&m_session, &DeviceSession::messageRaised, this,
            [this](Severity severity, const QString &, const QString &text) {
                onMessage(severity, text);
            });
    connect(&m_session, &DeviceSession::connectionReset, &m_routing, &RoutingModel::clearSignals);
    connect(&m_session.link(), &DeviceLink::activeLinkDrained, this, [this] {
        if (m_wake)
            m_wake();
    });
    connect(&m_session.link(), &DeviceLink::linkStateChanged, this, [this](int, bool connected) {
        // A link that drops before open() has connected is reported by open() itself. Afterwards
        // the first failure recorded stays.
        if (!m_opened || connected || !m_failure.isEmpty())
            return;
        m_failure = m_lastMessage.isEmpty() ? uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")
                                            : m_lastMessage;
        if (m_wake)
            m_wake();
    });
}

CtlDevice::~CtlDevice()
{
    // The handler captures this object, so it is taken out before the disconnect can raise further
    // messages.
    m_notifier.setHandler({});
    m_session.disconnect();
}

void CtlDevice::onMessage(Severity, const QString &text)
{
    // A timeout is recorded even while connecting. Other messages are printed only once opened,
    // because until then open() returns them as its error; m_lastMessage keeps filtered ones too.
    if (isTimeoutText(text)) {
        if (m_failure.isEmpty())
            m_failure = text;
    } else if (m_opened && !(m_messageFilter && m_messageFilter(text))) {
        Output::note(text);
    }
    m_lastMessage = text;
    if (m_wake)
        m_wake();
}

void CtlDevice::onFrame(const QByteArray &frame)
{
    // Any frame restarts the quiet time, even one that is not a valid control frame. The seen
    // flags below stay set once set.
    m_lastFrameMs = steadyClock().elapsed();
    if (ControlFrame::isValid(frame)) {
        const uint8_t code = ControlFrame::command(frame);
        m_routeTableSeen = m_routeTableSeen || code == RouteTableCode;
        m_txInfoSeen = m_txInfoSeen || code == TxSystemInfoCode;
        m_rxInfoSeen = m_rxInfoSeen || code == RxSystemInfoCode;
    }
    // Listeners are told before the wait is re-checked, so a condition that depends on what they
    // record sees this frame.
    emit frameDispatched(frame);
    if (m_wake)
        m_wake();
}

void CtlDevice::rebuildForMatrixSize(int outputs, int inputs)
{
    m_names->rebuildForMatrixSize(outputs, inputs);
}

void CtlDevice::boardChanged(PortSide side, int port, BoardChange change)
{
    emit boardStateChanged(side, port, change);
}

bool CtlDevice::open(const ConnectOptions &options, const ReadNeeds &needs, QString *error)
{
    // The same construction as the desktop program's, minus the windows.
    m_session.configure(m_settings, options.port);
    if (options.network)
        m_session.useCommandLineNetwork(*options.network);
    BoardStates &boards = m_session.boards();
    m_routing.setBoards(&boards);
    // The names must exist before the targets are set, because a new matrix size reaches
    // rebuildForMatrixSize, which dereferences m_names.
    m_names = std::make_unique<PortNameStore>(m_routing, m_settings);
    m_names->buildModel(device().g_iMatrix_M, device().g_iMatrix_N);
    changeTargets([this](DispatchTargets &targets) {
        targets.routing = &m_routing;
        targets.shell = this;
        targets.signal = this;
        targets.extender = &m_extender;
    });
    m_session.dispatch().setConnectionReads(
        {.scenes = needs.scenes, .boards = needs.boards, .layout = needs.layout});
    // Runs after the device's own targets are set, so a verb's changeTargets adds to them or
    // replaces them instead of being overwritten.
    if (needs.beforeStart)
        needs.beforeStart(*this);
    m_session.start();
    if (!needs.connect) {
        m_opened = true;
        return true;
    }

    // The main page's Connect, with the port the desktop program would have chosen.
    DeviceLink &link = m_session.link();
    // The port stays unset for a network connection, and the check for a port in use is then
    // skipped.
    ConnectSettings settings;
    if (link.transportMode() == TransportMode::Uart)
        settings.port = link.listSerialPorts().chosenName;
    const ConnectResult result = m_session.connect(settings);
    if (!result.connected()) {
        QCoreApplication::processEvents(); // what the provider of the network settings said
        *error = !result.message.isEmpty()  ? result.message
                 : !m_lastMessage.isEmpty() ? m_lastMessage
                                            : uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected");
        if (settings.port)
            *error = explainPortInUse(*settings.port, *error);
        return false;
    }
    // From here on a lost link counts as a failure and messages are printed as notes.
    m_opened = true;

    m_progress.start(QStringLiteral("reading the device"));
    // Also drives the progress line, as runLoop calls it at every check. The route table alone is
    // not enough: it starts further reads, so the link must be quiet too.
    auto done = [this, &needs] {
        showProgress();
        const bool matrixRead =
            !needs.matrix || (m_routeTableSeen && m_session.link().activeLinkQuiet());
        return matrixRead && (!needs.txSystemInfo || m_txInfoSeen) &&
               (!needs.rxSystemInfo || m_rxInfoSeen);
    };
    const LoopEnd end = runLoop(done, true, -1);
    m_progress.clear();
    if (end == LoopEnd::Done) {
        // What the last answers queued for later (the wall applies a read layout so) is done
        // before the verb acts on the models.
        QCoreApplication::sendPostedEvents();
        return true;
    }
    *error = end == LoopEnd::Failed ? m_failure : uiText("Hint_DeviceResponseTimeout");
    return false;
}

void CtlDevice::showProgress()
{
    m_progress.update(m_session.readsDone(), m_session.readsTotal());
}

// Nothing may be in flight or pending, and SettleMs must have passed since the last frame: with a
// frame at 1000 ms, the link is settled from 1250 ms.
bool CtlDevice::settled()
{
    const DeviceLink &link = m_session.link();
    const ConnectFlow &flow = m_session.flow();
    return link.activeLinkQuiet() && !flow.probePending() && !flow.responseCheckPending() &&
           steadyClock().elapsed() - m_lastFrameMs >= SettleMs;
}

CtlDevice::LoopEnd CtlDevice::runLoop(const std::function<bool()> &done, bool settles,
                                      int timeoutMs)
{
    // Checked before the loop exists, since exiting a QEventLoop that is not yet running has no
    // effect.
    if (!m_failure.isEmpty())
        return LoopEnd::Failed;
    if (done && done())
        return LoopEnd::Done;
    QEventLoop loop;
    // The order decides when several hold: a failure beats a met condition, and a met condition
    // beats settling, so an answer that came in just before the link went quiet still counts.
    auto check = [&] {
        if (!m_failure.isEmpty())
            loop.exit(int(LoopEnd::Failed));
        else if (done && done())
            loop.exit(int(LoopEnd::Done));
        else if (m_stopRequested)
            loop.exit(int(LoopEnd::Stopped));
        else if (settles && settled())
            loop.exit(int(LoopEnd::Settled));
    };
    // The check refers to locals of this call, so m_wake must be reset before returning. Calls
    // must not nest, for example from done(), as the inner one would replace and then clear it.
    m_wake = check;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(PollMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    // A negative timeout means no deadline. An expired one ends as Settled, which waitFor takes as
    // success.
    if (timeoutMs >= 0) {
        connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(int(LoopEnd::Settled)); });
        deadline.start(timeoutMs);
    }
    const auto end = LoopEnd(loop.exec());
    m_wake = nullptr;
    return end;
}

bool CtlDevice::waitUntil(const std::function<bool()> &done, QString *error)
{
    // Settled and Stopped both land in the default case and are reported as a timeout.
    switch (runLoop(done, true, -1)) {
    case LoopEnd::Done:
        return true;
    case LoopEnd::Failed:
        *error = m_failure;
        return false;
    default:
        *error = uiText("Hint_DeviceResponseTimeout");
        return false;
    }
}

bool CtlDevice::waitFor(int milliseconds, QString *error)
{
    if (runLoop({}, false, milliseconds) == LoopEnd::Failed) {
        *error = m_failure;
        return false;
    }
    return true;
}

bool CtlDevice::runUntilStopped(QString *error)
{
    // A stop() made before this call is forgotten; one made while the loop runs ends it.
    m_stopRequested = false;
    if (runLoop({}, false, -1) == LoopEnd::Failed) {
        *error = m_failure;
        return false;
    }
    return true;
}

void CtlDevice::stop()
{
    m_stopRequested = true;
    if (m_wake)
        m_wake();
}

bool CtlDevice::send(const MatrixRequest &request, QString *error)
{
    if (sendRequest(m_session.link(), request))
        return true;
    *error = sendFailureText();
    return false;
}

QString CtlDevice::sendFailureText()
{
    QCoreApplication::processEvents(); // the link's message is posted
    return !m_failure.isEmpty()       ? m_failure
           : !m_lastMessage.isEmpty() ? m_lastMessage
                                      : uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected");
}

void CtlDevice::changeTargets(const std::function<void(DispatchTargets &)> &change)
{
    // m_targets keeps the full set, so owners that the change leaves alone are passed on again as
    // they were.
    change(m_targets);
    m_session.setTargets(m_targets);
}

bool CtlDevice::settingsWritable(QString *error) const
{
    if (m_settings.readFailed()) {
        *error = QStringLiteral("%1 config.ini was left as it is.")
                     .arg(uiText("Info_ConfigFile_ReadFail"));
        return false;
    }
    // The desktop program writes its own names at exit and would drop ours.
    if (InstanceLock::heldByOther(m_settings.paths())) {
        *error = InstanceLock::ctlRefusalMessage();
        return false;
    }
    return true;
}

bool CtlDevice::saveSettings(QString *error)
{
    // Checked at each save, since the desktop program may have started after an earlier check.
    if (!settingsWritable(error))
        return false;
    // The settings collect the port names from the routing model before they write.
    if (!m_settings.save()) {
        *error = uiText("Info_ConfigFile_SaveFail");
        return false;
    }
    return true;
}
