// Start, Stop and the end of a switching-loop run; the worker reaches this object only through
// one queued call when its run is over.
#include "advswitch/switch_loop.h"

#include "advswitch/loop_worker.h"
#include "base/text_tables.h"

#include <QMutexLocker>

SwitchLoop::SwitchLoop(RequestSender &sender, LinkControl *link, QObject *parent)
    : QObject(parent), m_sender(sender), m_link(link)
{
}

SwitchLoop::~SwitchLoop()
{
    m_running = false;
    m_worker.reset();
}

void SwitchLoop::setActiveOutputs(ActiveOutputs outputs)
{
    const QMutexLocker lock(&m_outputsMutex);
    m_outputs = std::move(outputs);
}

ActiveOutputs SwitchLoop::activeOutputs() const
{
    const QMutexLocker lock(&m_outputsMutex);
    return m_outputs;
}

bool SwitchLoop::start(LoopSettings settings, bool largeMatrix)
{
    if (m_running.load())
        return false;
    // A run stopped a moment ago may still be finishing its last send.
    m_worker.reset();
    settings.periodMs = LoopSettings::usablePeriod(settings.periodMs);
    const quint64 run = ++m_run;
    m_worker = std::make_unique<LoopWorker>(
        settings, largeMatrix, m_sender, m_link, [this] { return activeOutputs(); },
        [this, run](bool onItsOwn) {
            QMetaObject::invokeMethod(
                this, [this, run, onItsOwn] { workerEnded(run, onItsOwn); }, Qt::QueuedConnection);
        });
    QString error;
    if (!m_worker->start(&error)) {
        m_worker.reset();
        emit messageRaised(Severity::Error, uiText("String_AppName"), error);
        return false;
    }
    setRunning(true);
    return true;
}

void SwitchLoop::stop()
{
    if (m_worker)
        m_worker->requestStop();
    setRunning(false);
}

void SwitchLoop::stopAndWait()
{
    stop();
    m_worker.reset();
}

void SwitchLoop::workerEnded(quint64 run, bool onItsOwn)
{
    // Only the end of the current run counts, and only when the user did not stop it first.
    if (run != m_run || !onItsOwn || !m_running.load())
        return;
    setRunning(false);
    emit messageRaised(Severity::Information, uiText("NAMESPACE_ADVANCED_SWITCH::String_Info"),
                       uiText("NAMESPACE_ADVANCED_SWITCH::String_One_Loop_Finished"));
    emit oneLoopFinished();
}

void SwitchLoop::setRunning(bool running)
{
    if (m_running.exchange(running) != running)
        emit runningChanged(running);
}
