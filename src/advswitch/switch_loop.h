// The switching loop as the page, the main window and the OSD clock see it: Start and Stop and
// the running state on the UI thread, the run itself on a worker thread of its own.
#pragma once

#include "advswitch/loop_settings.h"
#include "base/user_notifier.h"
#include "device/switching_loop_state.h"

#include <QMutex>
#include <QObject>
#include <atomic>
#include <memory>

class LinkControl;
class LoopWorker;
class RequestSender;

class SwitchLoop : public QObject, public SwitchingLoopState
{
    Q_OBJECT
public:
    // sender is the send routine the frames leave through; link, when given, clears the send
    // queues of the open transports before the first cycle and at the end.
    SwitchLoop(RequestSender &sender, LinkControl *link, QObject *parent = nullptr);
    ~SwitchLoop() override; // stops a running loop and waits for its thread

    // The outputs the next cycle takes. The page publishes them on the UI thread whenever a
    // check mark or an input list changes; the worker copies them at the start of each cycle.
    void setActiveOutputs(ActiveOutputs outputs);
    ActiveOutputs activeOutputs() const;

    // Starts a run; false when one is running already or the worker thread cannot be started
    // (told to the user). The period is taken as LoopSettings::usablePeriod gives it.
    bool start(LoopSettings settings, bool largeMatrix);
    // Ends the run at once: a pause in progress ends, a frame already handed on still goes out.
    void stop();
    // Stops and waits until the worker thread has ended (before the link is taken down).
    void stopAndWait();
    // The running state that holds back page changes and the OSD clock update.
    bool isRunning() const override { return m_running.load(); }

signals:
    void runningChanged(bool running);
    // The loop ran its one cycle to the end by itself; "One loop finished" has been told.
    void oneLoopFinished();
    // What the loop tells the user (a worker that cannot start, the end of its one cycle); the
    // front end shows it.
    void messageRaised(Severity severity, const QString &caption, const QString &text);

private:
    void workerEnded(quint64 run, bool onItsOwn);
    void setRunning(bool running);

    RequestSender &m_sender;
    LinkControl *m_link;
    mutable QMutex m_outputsMutex;
    ActiveOutputs m_outputs;
    std::atomic<bool> m_running{false};
    std::unique_ptr<LoopWorker> m_worker;
    quint64 m_run = 0;
};
