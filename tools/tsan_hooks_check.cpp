// Checks that the hand-over hooks of the ThreadSanitizer build (tsan_qt_sync.cpp) order exactly
// what Qt orders and no more: "ordered" hands values between two threads only through a posted
// call, a blocking call, a queued signal and a thread's end and must run clean; each "racy-*"
// mode touches a value on the wrong side of such a hand-over and must be reported.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

class Worker : public QObject
{
    Q_OBJECT
signals:
    void done();
};

int sharedValue = 0;
int seenValue = 0;

int runOrdered(Worker &worker, QThread &thread)
{
    sharedValue = 1;
    QMetaObject::invokeMethod(
        &worker, [] { seenValue = sharedValue; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &worker, [] { sharedValue = 2; }, Qt::BlockingQueuedConnection);
    if (sharedValue != 2)
        return 1;
    bool signalled = false;
    QObject::connect(&worker, &Worker::done, qApp, [&] {
        signalled = sharedValue == 3;
        QCoreApplication::quit();
    });
    QMetaObject::invokeMethod(&worker, [&worker] {
        sharedValue = 3;
        emit worker.done();
    });
    QCoreApplication::exec();
    QMetaObject::invokeMethod(&worker, [] {
        sharedValue = 4;
        QThread::currentThread()->quit();
    });
    thread.wait();
    return signalled && sharedValue == 4 && seenValue == 1 ? 0 : 1;
}

int runRacyPost(Worker &worker, QThread &thread)
{
    QMetaObject::invokeMethod(
        &worker, [] { seenValue = sharedValue; }, Qt::QueuedConnection);
    sharedValue = 5; // after the post: nothing orders it before the read
    QMetaObject::invokeMethod(
        &worker, [] {}, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return 0;
}

int runRacySignal(Worker &worker, QThread &thread)
{
    QObject::connect(&worker, &Worker::done, qApp, [] {
        seenValue = sharedValue;
        QCoreApplication::quit();
    });
    QMetaObject::invokeMethod(&worker, [&worker] {
        emit worker.done();
        sharedValue = 6; // after the emit: nothing orders it before the slot's read
    });
    QCoreApplication::exec();
    thread.quit();
    thread.wait();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *mode = argc > 1 ? argv[1] : "ordered";
    QThread thread;
    Worker worker;
    worker.moveToThread(&thread);
    thread.start();
    int result = 2;
    if (std::strcmp(mode, "ordered") == 0)
        result = runOrdered(worker, thread);
    else if (std::strcmp(mode, "racy-post") == 0)
        result = runRacyPost(worker, thread);
    else if (std::strcmp(mode, "racy-signal") == 0)
        result = runRacySignal(worker, thread);
    else
        std::fprintf(stderr, "unknown mode %s\n", mode);
    if (thread.isRunning()) {
        thread.quit();
        thread.wait();
    }
    return result;
}

#include "tsan_hooks_check.moc"
