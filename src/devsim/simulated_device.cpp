// Request handling shared by every link of the simulated device.
#include "devsim/simulated_device.h"

#include "devsim/device_errors.h"
#include "devsim/json_traffic_log.h"
#include "devsim/sim_link.h"

namespace Devsim {

// Answers a tool's requests on behalf of one simulated device, over as many links as are attached.
// Bytes from a link run through its session's receive() and handle(), which asks the matrix or the
// extender for answers; queueAnswers() stamps these with due times, sendDue() takes them from the
// outbox in order, and send() applies the faults and writes to the link. Sessions share the
// matrix, extender, faults and log, but each has its own parser, outbox, clock and pace. The pace
// must be set before attach(), because a session reads it once, at construction.
SimulatedDevice::SimulatedDevice(const MatrixConfig &config, NetworkModuleModel *module,
                                 const FaultSettings &faults, JsonTrafficLog *log, QObject *parent)
    : QObject(parent), m_matrix(config, module), m_faults(faults), m_log(log)
{
    m_extender.setEdidFaults(faults.edidAlterByte, faults.edidSilentPart);
}

void SimulatedDevice::attach(SimLink *link)
{
    // The session becomes a child of the link and is deleted with it, so no pointer is kept here.
    new DeviceSession(this, link);
}

bool SimulatedDevice::frontPanelSwitch(int input, int output)
{
    const AnswerFrames frames = m_matrix.frontPanelSwitch(input, output);
    if (frames.isEmpty())
        return false;
    emit unsolicited(frames);
    return true;
}

DeviceSession::DeviceSession(SimulatedDevice *device, SimLink *link)
    : QObject(link), m_device(device), m_link(link), m_pace(device->paceBaud())
{
    // Due times in the outbox are microseconds on this clock, so it has to run before anything is
    // queued.
    m_clock.start();
    m_sendTimer.setSingleShot(true);
    // A paced line needs its byte times to the millisecond.
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sendTimer, &QTimer::timeout, this, &DeviceSession::sendDue);
    connect(link, &SimLink::received, this, &DeviceSession::receive);
    connect(link, &SimLink::restarted, this, &DeviceSession::restart);
    connect(device, &SimulatedDevice::unsolicited, this,
            [this](const AnswerFrames &frames) { queueAnswers(frames, {}, false, nowUs()); });
}

void DeviceSession::restart()
{
    m_parser.reset();
    m_outbox.clear();
    m_sendTimer.stop();
    m_pace.reset();
}

void DeviceSession::receive(const QByteArray &bytes)
{
    const QList<RequestParser::Item> items = m_parser.feed(bytes);
    for (const RequestParser::Item &item : items)
        handle(item);
}

void DeviceSession::handle(const RequestParser::Item &item)
{
    JsonTrafficLog *log = m_device->log();
    const bool isLine = item.kind == RequestParser::Kind::Line;
    // The parser hands over a line without its CR; it is put back so that the log and the pace
    // count the bytes that crossed the line.
    const QByteArray wire = isLine ? item.bytes + '\r' : item.bytes;
    if (item.kind == RequestParser::Kind::BadFrame) {
        log->write(JsonTrafficLog::Direction::Received, m_link->transport(), wire, false,
                   QStringLiteral("bad checksum, ignored"));
        return;
    }
    // On a paced line the device has the request only once its last byte has crossed.
    const qint64 arrivedUs = m_pace.requestArrival(nowUs(), wire.size());
    FaultInjector &faults = m_device->faults();
    const bool dropped = faults.dropRequest();
    log->write(JsonTrafficLog::Direction::Received, m_link->transport(), wire, isLine,
               dropped ? QStringLiteral("dropped") : QString());
    // Asked before the early return below, so a close that falls due on a dropped request still
    // happens, with no answer ahead of it.
    const bool closeNow = faults.closeDue();
    if (dropped) {
        if (closeNow)
            queueAnswers({}, {}, true, arrivedUs);
        return;
    }
    AnswerFrames frames;
    QByteArray lines;
    if (isLine) {
        lines = m_device->extender().answer(item.bytes);
        if (item.bytes == SimulatedDevice::ConnectProbe)
            frames = m_device->matrix().connectReports();
    } else if (ControlFrame::command(item.bytes) == faults.settings().refuseCode) {
        // The refusal echoes the first payload byte, or 0 for an empty payload, and the matrix
        // never sees the request, so its state stays as it was.
        const QByteArrayView payload = ControlFrame::payload(item.bytes);
        frames = {DeviceError::answer(payload.isEmpty() ? 0 : uint8_t(payload[0]),
                                      ControlFrame::command(item.bytes), DeviceError::BadValue)};
    } else {
        frames = m_device->matrix().answer(item.bytes);
    }
    queueAnswers(frames, lines, closeNow, arrivedUs);
    // Comes after the answers are queued, so on this link the route report lines up behind them.
    // Ports are 0-based here and logged from 1: input 0 to output 3 reads "1 4".
    if (faults.switchDue()) {
        const MatrixConfig &config = m_device->matrix().config();
        const int input = faults.randomBelow(config.inputs);
        const int output = faults.randomBelow(config.outputs);
        log->write(JsonTrafficLog::Direction::Sent, m_link->transport(), {}, false,
                   QStringLiteral("front panel switch %1 %2").arg(input + 1).arg(output + 1));
        m_device->frontPanelSwitch(input, output);
    }
}

void DeviceSession::queueAnswers(const AnswerFrames &frames, const QByteArray &lines,
                                 bool closeAfter, qint64 readyUs)
{
    // Drawn once per call, so all answers to one request share the same delay; 20 ms adds 20000
    // us.
    const int delayMs = m_device->faults().answerDelayMs();
    const qint64 ready = readyUs + qint64(delayMs) * 1000;
    // Marks where this batch starts: older entries may still be waiting and must keep their own
    // late flag.
    const qsizetype first = m_outbox.size();
    // The extender's line goes first: on the connect probe the tool expects the pair's answer
    // before the matrix reports.
    if (!lines.isEmpty())
        m_outbox.append({m_pace.answerArrival(ready, lines.size()), lines, false, false});
    for (const QByteArray &frame : frames)
        m_outbox.append({m_pace.answerArrival(ready, frame.size()), frame, true, false});
    // The close is due together with the batch's last answer, or at the ready time when there is
    // none.
    const qint64 due = m_outbox.size() > first ? m_outbox.last().dueUs : ready;
    for (qsizetype i = first; i < m_outbox.size(); ++i)
        m_outbox[i].late = delayMs > 0;
    // Frames are appended after the line, so with frames present the last entry is one of them; a
    // text line is not cut.
    if (closeAfter && m_device->faults().settings().closeMidFrame && !frames.isEmpty())
        m_outbox.last().cutByClose = true;
    if (closeAfter)
        m_outbox.append({due, QByteArray(), false, true});
    sendDue();
}

void DeviceSession::sendDue()
{
    // closeLink() may delete the link and with it this session, after which no member may be
    // touched.
    const QPointer<DeviceSession> alive(this);
    while (!m_outbox.isEmpty()) {
        // Sent at the millisecond nearest to its time: the next answer's time still counts
        // from the exact one, so the roundings do not add up.
        const qint64 waitUs = m_outbox.first().dueUs - nowUs();
        // Up to 500 us early counts as due. A wait of 1499 us arms the timer for 1 ms, one of 1500
        // us for 2 ms.
        if (waitUs > 500) {
            m_sendTimer.start(static_cast<int>((waitUs + 500) / 1000));
            return;
        }
        // Taken out before sending, because send() may put the rest of a split frame at the front.
        const Outgoing out = m_outbox.takeFirst();
        if (!out.bytes.isEmpty())
            send(out);
        if (out.closeAfter) {
            m_device->log()->write(JsonTrafficLog::Direction::Sent, m_link->transport(), {}, false,
                                   QStringLiteral("closing the link"));
            m_link->closeLink();
            if (!alive)
                return;
        }
    }
}

void DeviceSession::send(const Outgoing &out)
{
    FaultInjector &faults = m_device->faults();
    JsonTrafficLog *log = m_device->log();
    // The rest of a split frame skips the fault steps, which its whole frame has already been
    // through.
    if (out.asIs) {
        log->write(JsonTrafficLog::Direction::Sent, m_link->transport(), out.bytes, false,
                   QStringLiteral("rest after gap"));
        m_link->send(out.bytes);
        return;
    }
    QString note;
    QByteArray bytes = faults.damageAnswer(out.bytes, out.isFrame, &note);
    if (out.late)
        note = (QStringLiteral("late ") + note).trimmed();
    // Measured on the damaged bytes, which are the ones being split. A gap of 4 in a 10-byte frame
    // sends 4 bytes now and the other 6 after gapMs.
    const qsizetype gap = out.isFrame ? faults.gapAt(bytes) : 0;
    if (out.cutByClose) {
        // Half is rounded down but at least one byte goes out: 9 bytes become 4, and 1 stays 1.
        bytes.truncate(qMax<qsizetype>(1, bytes.size() / 2));
        note = (note + QStringLiteral(" cut by the close")).trimmed();
    } else if (gap > 0) {
        // The rest goes first in the outbox, so nothing overtakes it.
        Outgoing rest{nowUs() + qint64(faults.settings().gapMs) * 1000, bytes.mid(gap), false,
                      false};
        rest.asIs = true;
        m_outbox.prepend(rest);
        bytes.truncate(gap);
        note = (note + QStringLiteral(" gap")).trimmed();
    }
    log->write(JsonTrafficLog::Direction::Sent, m_link->transport(), bytes, !out.isFrame, note);
    m_link->send(bytes);
    const QByteArray noise = faults.noiseAfterAnswer();
    if (!noise.isEmpty()) {
        log->write(JsonTrafficLog::Direction::Sent, m_link->transport(), noise, false,
                   QStringLiteral("noise"));
        m_link->send(noise);
    }
}

} // namespace Devsim
