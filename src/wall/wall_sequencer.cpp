// The ordered wall commands and their timer owner.
#include "wall/wall_sequencer.h"

#include "link/request_sender.h"

#include <QElapsedTimer>
#include <QTimer>

// Steps queue up and are drained in order until none are left or a pause begins; the pause arms a
// timer, and its expiry drains the rest. The public calls wrap their argument in a step and pass
// it on with the current time, so the queue itself reads no clock. Time and timer both come from
// the caller's clock when one is set, else from the monotonic clock and the QTimer.
void WallSequence::push(Step step, int64_t nowMs)
{
    m_steps.push_back(std::move(step));
    if (!m_running && m_steps.size() == 1 && nowMs >= m_readyAtMs)
        runDue(nowMs);
}

void WallSequence::timerFired(int64_t nowMs)
{
    if (m_running)
        return;
    // A timer that fires early, say at 990 for a pause ending at 1000, is armed again for the
    // missing 10 ms.
    if (nowMs >= m_readyAtMs)
        runDue(nowMs);
    else if (!m_steps.empty())
        m_output.armTimer(int(m_readyAtMs - nowMs));
}

void WallSequence::clear()
{
    m_steps.clear();
    // Without this the next pushed step would still sit out the dropped pause.
    m_readyAtMs = 0;
}

void WallSequence::runDue(int64_t nowMs)
{
    // While this is set, a push from inside a called step only appends, and the loop below reaches
    // it in turn.
    m_running = true;
    while (!m_steps.empty()) {
        // The step leaves the queue before it runs, so a called function may push or clear without
        // destroying the step in use.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        if (step.kind == Step::Kind::Send) {
            m_output.sendNow(step.request);
        } else if (step.kind == Step::Kind::Call) {
            if (step.call)
                step.call();
        } else if (step.waitMs > 0) {
            // A wait of 500 at time 2000 sets 2500 and leaves the later steps queued; a wait of
            // zero or less is skipped.
            m_readyAtMs = nowMs + step.waitMs;
            m_output.armTimer(step.waitMs);
            break;
        }
    }
    m_running = false;
}

namespace {

int64_t monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

WallSequencer::WallSequencer(RequestSender &sender, QObject *parent)
    : QObject(parent), m_sender(sender), m_sequence(*this), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { m_sequence.timerFired(now()); });
}

WallSequencer::~WallSequencer() = default;

void WallSequencer::setClock(StepClock *clock)
{
    m_clock = clock;
}

int64_t WallSequencer::now() const
{
    return m_clock ? m_clock->nowMs() : monotonicMs();
}

void WallSequencer::push(WallSequence::Step step)
{
    m_sequence.push(std::move(step), now());
}

void WallSequencer::send(const MatrixRequest &request)
{
    WallSequence::Step step;
    step.kind = WallSequence::Step::Kind::Send;
    step.request = request;
    push(std::move(step));
}

void WallSequencer::wait(int ms)
{
    WallSequence::Step step;
    step.kind = WallSequence::Step::Kind::Wait;
    step.waitMs = ms;
    push(std::move(step));
}

void WallSequencer::call(std::function<void()> function)
{
    WallSequence::Step step;
    step.kind = WallSequence::Step::Kind::Call;
    step.call = std::move(function);
    push(std::move(step));
}

void WallSequencer::clear()
{
    m_sequence.clear();
    m_timer->stop();
}

bool WallSequencer::busy() const
{
    return m_sequence.busy(now());
}

void WallSequencer::sendNow(const MatrixRequest &request)
{
    // A request the link cannot take is dropped, as every send of the wall: the next upload or
    // read brings the two sides together again.
    sendRequest(m_sender, request);
}

void WallSequencer::armTimer(int delayMs)
{
    if (m_clock) {
        m_clock->arm(delayMs, [this] { m_sequence.timerFired(now()); });
        return;
    }
    m_timer->start(delayMs);
}
