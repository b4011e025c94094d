// Linked into the programs of a ThreadSanitizer build only. Qt itself is not built with the
// sanitizer, so the mutexes, semaphores and atomics inside libQt6Core that order a posted call, a
// queued signal, the end of a QThread and a QReadWriteLock are invisible to it, and every
// hand-over between two threads reads as a race. This file wraps the few Qt entry points our code
// calls for such a hand-over and tells the sanitizer about that hand-over alone, each on a sync
// object of its own (the posted call, the sender of the signal, the thread, the lock), so that
// races in our own code still show. The program's own definitions take the place of Qt's for its
// calls into the library; each one forwards to Qt's.
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QReadWriteLock>
#include <QThread>
#include <QVariant>
#include <QtGlobal>
#include <dlfcn.h>
#include <mutex>
#include <sanitizer/tsan_interface.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

template <typename Fn> Fn qtFunction(const char *mangledName)
{
    void *symbol = dlsym(RTLD_NEXT, mangledName);
    if (!symbol)
        qFatal("tsan_qt_sync: %s not found in Qt", mangledName);
    return reinterpret_cast<Fn>(symbol);
}

// A posted call runs a copy of this around the caller's slot object: the caller releases the
// wrapper before posting, the receiving thread acquires it before the call and, for a blocking
// call, releases the caller's token after the call and after the slot object is gone.
class SyncedSlot : public QtPrivate::QSlotObjectBase
{
public:
    SyncedSlot(QtPrivate::QSlotObjectBase *inner, void *doneToken)
        : QSlotObjectBase(&impl), m_inner(inner), m_doneToken(doneToken)
    {
    }

private:
    static void impl(int which, QSlotObjectBase *base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<SyncedSlot *>(base);
        __tsan_acquire(self);
        switch (which) {
        case Call: {
            void *done = self->m_doneToken;
            self->m_inner->call(receiver, args);
            // Whichever thread drops the last reference destroys the slot after the call.
            __tsan_release(self);
            if (done)
                __tsan_release(done);
            break;
        }
        case Destroy: {
            void *done = self->m_doneToken;
            self->m_inner->destroyIfLastRef();
            delete self;
            if (done)
                __tsan_release(done);
            break;
        }
        case Compare:
            if (ret)
                *ret = false;
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *m_inner;
    void *m_doneToken;
};

extern "C" {
void AnnotateIgnoreReadsBegin(const char *file, int line);
void AnnotateIgnoreReadsEnd(const char *file, int line);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);
void AnnotateIgnoreSyncBegin(const char *file, int line);
void AnnotateIgnoreSyncEnd(const char *file, int line);
}

// The hooks' own book-keeping must neither order two threads (its lock is shared by all of
// them) nor be reported (it reads Qt's events as they are): the sanitizer looks away for it.
class Unobserved
{
public:
    Unobserved()
    {
        AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~Unobserved()
    {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
        AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
    }
    Q_DISABLE_COPY_MOVE(Unobserved)
};

// Senders whose queued signals are being handed over, so that the receiving side only ever
// acquires on an address that was released as a sender.
std::mutex &sendersMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<const void *> &senders()
{
    static std::unordered_set<const void *> set;
    return set;
}

void noteSender(const void *sender)
{
    const Unobserved quiet;
    const std::lock_guard<std::mutex> locker(sendersMutex());
    senders().insert(sender);
}

// A queued signal reaches its receiver as a meta-call event that carries the sender right
// after the QEvent part (behind the signal index); both slots are tried against the senders
// seen, so a different layout only loses the edge, never invents one.
const void *senderOf(const QEvent *event)
{
    const Unobserved quiet;
    if (event->type() != QEvent::MetaCall)
        return nullptr;
    const auto *bytes = reinterpret_cast<const char *>(event) + sizeof(QEvent);
    const std::lock_guard<std::mutex> locker(sendersMutex());
    for (int offset : {0, 8}) {
        const void *candidate = *reinterpret_cast<const void *const *>(bytes + offset);
        if (candidate && senders().count(candidate))
            return candidate;
    }
    return nullptr;
}

bool onEventNotify(void **data)
{
    const auto *event = static_cast<const QEvent *>(data[1]);
    if (const void *sender = event ? senderOf(event) : nullptr)
        __tsan_acquire(const_cast<void *>(sender));
    return false;
}

void installEventHook()
{
    static const bool installed = [] {
        QInternal::registerCallback(QInternal::EventNotifyCallback, &onEventNotify);
        return true;
    }();
    Q_UNUSED(installed);
}

// Before main: every event delivery of the program passes the hook.
const bool hookInstalled = (installEventHook(), true);

} // namespace

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot,
                                   Qt::ConnectionType type, void *ret)
{
    using Fn = bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *);
    static const Fn real = qtFunction<Fn>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14"
        "ConnectionTypeEPv");
    char doneToken = 0;
    auto *wrapped =
        new SyncedSlot(slot, type == Qt::BlockingQueuedConnection ? &doneToken : nullptr);
    __tsan_release(wrapped);
    const bool ok = real(object, wrapped, type, ret);
    if (type == Qt::BlockingQueuedConnection)
        __tsan_acquire(&doneToken);
    return ok;
}

void QMetaObject::activate(QObject *sender, const QMetaObject *metaObject, int localSignalIndex,
                           void **argv)
{
    using Fn = void (*)(QObject *, const QMetaObject *, int, void **);
    static const Fn real = qtFunction<Fn>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    if (sender) {
        noteSender(sender);
        __tsan_release(sender);
    }
    real(sender, metaObject, localSignalIndex, argv);
}

void QThread::start(Priority priority)
{
    using Fn = void (*)(QThread *, Priority);
    static const Fn real = qtFunction<Fn>("_ZN7QThread5startENS_8PriorityE");
    // Qt's threads are detached and joined through its own wait condition: the end of the run is
    // handed to wait() by hand.
    if (!property("tsanQtSync").isValid()) {
        setProperty("tsanQtSync", true);
        connect(
            this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    using Fn = bool (*)(QThread *, QDeadlineTimer);
    static const Fn real = qtFunction<Fn>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool finished = real(this, deadline);
    if (finished)
        __tsan_acquire(this);
    return finished;
}

// QReadWriteLock is built into Qt, so its locking is told to the sanitizer here as a read-write
// mutex of its own. unlock() does not say which kind of hold it ends: each thread remembers.
namespace {

thread_local std::vector<std::pair<const void *, bool>> heldReadWriteLocks; // (lock, for read)

void noteLocked(const void *lock, bool forRead)
{
    const Unobserved quiet;
    heldReadWriteLocks.emplace_back(lock, forRead);
}

bool takeHeldForRead(const void *lock)
{
    const Unobserved quiet;
    for (auto it = heldReadWriteLocks.rbegin(); it != heldReadWriteLocks.rend(); ++it) {
        if (it->first == lock) {
            const bool forRead = it->second;
            heldReadWriteLocks.erase(std::next(it).base());
            return forRead;
        }
    }
    return false;
}

template <typename Fn>
bool lockAnnotated(QReadWriteLock *lock, bool forRead, bool isTry, Fn &&realLock)
{
    unsigned flags = (forRead ? __tsan_mutex_read_lock : 0u) | (isTry ? __tsan_mutex_try_lock : 0u);
    __tsan_mutex_pre_lock(lock, flags);
    const bool locked = realLock();
    if (!locked)
        flags |= __tsan_mutex_try_lock_failed;
    __tsan_mutex_post_lock(lock, flags, 0);
    if (locked)
        noteLocked(lock, forRead);
    return locked;
}

} // namespace

void QReadWriteLock::lockForRead()
{
    using Fn = void (*)(QReadWriteLock *);
    static const Fn real = qtFunction<Fn>("_ZN14QReadWriteLock11lockForReadEv");
    lockAnnotated(this, true, false, [this] {
        real(this);
        return true;
    });
}

void QReadWriteLock::lockForWrite()
{
    using Fn = void (*)(QReadWriteLock *);
    static const Fn real = qtFunction<Fn>("_ZN14QReadWriteLock12lockForWriteEv");
    lockAnnotated(this, false, false, [this] {
        real(this);
        return true;
    });
}

bool QReadWriteLock::tryLockForRead()
{
    using Fn = bool (*)(QReadWriteLock *);
    static const Fn real = qtFunction<Fn>("_ZN14QReadWriteLock14tryLockForReadEv");
    return lockAnnotated(this, true, true, [this] { return real(this); });
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    using Fn = bool (*)(QReadWriteLock *, int);
    static const Fn real = qtFunction<Fn>("_ZN14QReadWriteLock14tryLockForReadEi");
    return lockAnnotated(this, true, true, [this, timeout] { return real(this, timeout); });
}

bool QReadWriteLock::tryLockForWrite()
{
    using Fn = bool (*)(QReadWriteLock *);
    static const Fn real = qtFunction<Fn>("_ZN14QReadWriteLock15tryLockForWriteEv");
    return lockAnnotated(this, false, true, [this] { return real(this); });
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    using Fn = bool (*)(QReadWriteLock *, int);
    static const Fn real = qtFunction<Fn>("_ZN14QReadWriteLock15tryLockForWriteEi");
    return lockAnnotated(this, false, true, [this, timeout] { return real(this, timeout); });
}

void QReadWriteLock::unlock()
{
    using Fn = void (*)(QReadWriteLock *);
    static const Fn real = qtFunction<Fn>("_ZN14QReadWriteLock6unlockEv");
    const unsigned flags = takeHeldForRead(this) ? __tsan_mutex_read_lock : 0u;
    __tsan_mutex_pre_unlock(this, flags);
    real(this);
    __tsan_mutex_post_unlock(this, flags);
}

// QByteArray::clear() drops its reference inside Qt, where the atomic decrement that orders the
// free after every other holder's last use is not seen. Acquiring on the reference count first
// is what a seen decrement would do.
void QByteArray::clear()
{
    using Fn = void (*)(QByteArray *);
    static const Fn real = qtFunction<Fn>("_ZN10QByteArray5clearEv");
    if (QArrayData *shared = data_ptr().d_ptr())
        __tsan_acquire(&shared->ref_);
    real(this);
}
