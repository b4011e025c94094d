// The OSD operations: the model's requests counted on their way to the link, their answers
// counted as the dispatch hands them on, and the wait in between.
#include "osd/osd_operations.h"

#include "base/text_tables.h"
#include "device/device_session.h"
#include "device/response_dispatch.h"
#include "link/control_frame.h"
#include "link/matrix_commands.h"
#include "osd/osd_model.h"

namespace {

constexpr int PollMs = 20;
constexpr uint8_t GlyphCode = 0xBB;

// Requests and answers are matched by code, side and port byte.
int answerKey(uint8_t code, uint8_t flags, uint8_t port)
{
    // The port byte fills bits 0 to 7, the input flag bit 8 and the code the bits from 9 up, so
    // the three parts cannot overlap. Code 0x85 on port 3 gives 68099 for an output and 68355 for
    // an input.
    return code << 9 | ((flags & MatrixCommands::InputFlag) ? 256 : 0) | port;
}

} // namespace

OsdRequestCounter::OsdRequestCounter(DeviceSession &session, RequestSender &link) : m_link(link)
{
    // The session is the context object here, so the connection would outlive this counter on its
    // own; the lambda holds a bare this, which is why the destructor disconnects.
    m_connection = QObject::connect(&session, &DeviceSession::frameDispatched, &session,
                                    [this](const QByteArray &frame) { frameDispatched(frame); });
}

OsdRequestCounter::~OsdRequestCounter()
{
    QObject::disconnect(m_connection);
}

bool OsdRequestCounter::isOsdCode(uint8_t code)
{
    return (code >= 0x80 && code <= 0x89) || code == GlyphCode;
}

bool OsdRequestCounter::sendThreadSafe(const QByteArray &bytes, const ReplyExpectation *expectation,
                                       int timeoutMs, int readKind)
{
    // Counted only once the link has taken the request: a rejected one gets no answer and would
    // keep allAnswered() false.
    if (!m_link.sendThreadSafe(bytes, expectation, timeoutMs, readKind))
        return false;
    if (ControlFrame::isValid(bytes)) {
        const QByteArrayView payload = ControlFrame::payload(bytes);
        const uint8_t code = ControlFrame::command(bytes);
        // Payload byte 0 is the port and byte 1 the flags. Shorter frames have no key and are
        // skipped here and in frameDispatched() alike, which keeps both counts comparable.
        if (isOsdCode(code) && payload.size() >= 2)
            ++m_sent[answerKey(code, uint8_t(payload[1]), uint8_t(payload[0]))];
    }
    return true;
}

bool OsdRequestCounter::allAnswered() const
{
    // Compared per key, so a surplus answer for one port cannot cover a missing one for another. A
    // key never answered reads as 0, and with nothing sent the result is true.
    for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it) {
        if (m_answered.value(it.key()) < it.value())
            return false;
    }
    return true;
}

void OsdRequestCounter::frameDispatched(const QByteArray &frame)
{
    if (!ControlFrame::isValid(frame))
        return;
    const uint8_t code = ControlFrame::command(frame);
    const QByteArrayView payload = ControlFrame::payload(frame);
    if (isOsdCode(code) && payload.size() >= 2)
        ++m_answered[answerKey(code, uint8_t(payload[1]), uint8_t(payload[0]))];
}

OsdOperation::OsdOperation(DeviceSession &session, OsdModel &model, OsdRequestCounter &counter,
                           Action action, bool readBack, QObject *parent)
    : DeviceOperation(session, parent), m_model(model), m_counter(counter),
      m_action(std::move(action)), m_readBack(readBack)
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &OsdOperation::check);
}

QString OsdOperation::refusalText(const DeviceRefusal &refusal)
{
    if (!OsdRequestCounter::isOsdCode(refusal.code))
        return {};
    // Both arg() calls bind to the second literal only, so the message before it is not searched
    // for placeholders. Code 0x85 with error 3 ends in "request 0x85, error code 3".
    return (refusal.code == GlyphCode ? QStringLiteral("%1 failed!").arg(uiText("String_OSD_CTRL"))
                                      : osdFailureMessage(refusal.code)) +
           QStringLiteral(" (the device refused request 0x%1, error code %2)")
               .arg(refusal.code, 2, 16, QLatin1Char('0'))
               .arg(refusal.error);
}

QString OsdOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    return refusalText(refusal);
}

void OsdOperation::begin()
{
    m_clock.start();
    // An empty action is allowed and means wait only, as the clock sync uses it. If an action
    // fails, the operation ends before polling starts.
    if (m_action && !m_action()) {
        finish(OperationResult::notConnected(QStringLiteral("the request could not be queued")));
        return;
    }
    m_poll.start();
}

void OsdOperation::frameDispatched(const QByteArray & /*frame*/)
{
    // Any dispatched frame restarts the quiet period, not just an OSD answer.
    m_lastFrameMs = m_clock.elapsed();
}

void OsdOperation::check()
{
    // The finish() calls below leave the timer running; the next poll stops it here.
    if (isFinished()) {
        m_poll.stop();
        return;
    }
    DeviceLink &link = session().link();
    if (!link.activeTransportConnected()) {
        finish(OperationResult::notConnected(uiText("NAMESPACE_MATRIX::Hint_DeviceNotConnected")));
        return;
    }
    const qint64 quietMs = m_clock.elapsed() - m_lastFrameMs;
    if (!m_counter.allAnswered()) {
        // The link gave up on a request (it reports the timeout itself) and nothing came since.
        if (link.activeLinkQuiet() && quietMs >= SettleMs + AnswerGraceMs)
            finish(OperationResult::timedOut(uiText("Hint_DeviceResponseTimeout")));
        return;
    }
    // The read-back waits until the action's requests are answered and is sent once; later polls
    // then wait for its answers too.
    if (m_readBack && !m_readSent) {
        m_readSent = true;
        if (!m_model.read()) {
            finish(OperationResult::invalid(QStringLiteral("the OSD of %1 could not be read")
                                                .arg(m_model.portLabel(m_model.port()))));
            return;
        }
        // Restarts the quiet period, since the silence before the read would otherwise count
        // towards the time allowed for its answers.
        m_lastFrameMs = m_clock.elapsed();
        return;
    }
    if (link.activeLinkQuiet() && quietMs >= SettleMs)
        finish(OperationResult::done());
}

OsdClockSyncOperation::OsdClockSyncOperation(DeviceSession &session, OsdModel &model,
                                             OsdRequestCounter &counter, QObject *parent)
    : DeviceOperation(session, parent), m_model(model), m_counter(counter)
{
    m_ticks.setInterval(TickMs);
    connect(&m_ticks, &QTimer::timeout, this, &OsdClockSyncOperation::tick);
}

QString OsdClockSyncOperation::refusalMessage(const DeviceRefusal &refusal) const
{
    return OsdOperation::refusalText(refusal);
}

void OsdClockSyncOperation::begin()
{
    m_model.updateClock();
    tick();
    // The first step runs at once. If it already used up the clock sends, m_answers exists and the
    // timer is not needed.
    if (!isFinished() && !m_answers)
        m_ticks.start();
}

void OsdClockSyncOperation::tick()
{
    if (isFinished()) {
        m_ticks.stop();
        return;
    }
    if (m_model.clockSendsLeft() > 0) {
        // Tested before the step, so the model is stepped at most MaxTicks times, whether or not a
        // step sends anything.
        if (m_ticked == MaxTicks) {
            m_ticks.stop();
            finish(OperationResult::refused(
                QStringLiteral("the device stayed busy; the clock was not set")));
            return;
        }
        ++m_ticked;
        m_model.tick();
        // Checked again after the step, so the last send leads straight to the wait for answers
        // instead of costing another timer period.
        if (m_model.clockSendsLeft() > 0)
            return;
    }
    m_ticks.stop();
    // With an empty action this sends nothing itself; it only waits for the answers to the clock
    // requests, and its result becomes this operation's result.
    m_answers =
        std::make_unique<OsdOperation>(session(), m_model, m_counter, OsdOperation::Action());
    connect(m_answers.get(), &DeviceOperation::finished, this,
            [this](const OperationResult &result) { finish(result); });
    m_answers->start();
}
