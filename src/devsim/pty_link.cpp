// Pseudo-terminal link of the simulated device.
#include "devsim/pty_link.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Devsim {

namespace {

// Runs the simulated device's end of a pseudo-terminal and keeps a symbolic link pointing at the
// client's end. Bytes that a client writes wake the read notifier and leave as received(); answers
// go through send() into one pending buffer, which flushPending() empties as far as the terminal
// accepts. closeLink() works in timed steps: it waits for unread answers, tears everything down,
// then calls open() again for a new terminal behind the same link path.
constexpr int ReopenDelayMs = 500;
constexpr int NoClientRetryMs = 100;
constexpr qsizetype MaxPending = 1 << 20;
constexpr int DrainPollMs = 20;
constexpr int DrainLimitMs = 1000;

// Reads errno, so it must run before any cleanup call that could overwrite it; open() therefore
// builds its message before closeFds().
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

PtyLink::PtyLink(const QString &linkPath, QObject *parent)
    : SimLink(QStringLiteral("pty"), parent), m_linkPath(linkPath)
{
}

PtyLink::~PtyLink()
{
    closeFds();
    removeSymlink();
}

// Expects no descriptors to be open, because m_master and m_slave are overwritten. Each failure
// path closes what was opened so far, which lets a later call start afresh.
bool PtyLink::open(QString *errorText)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *errorText = QStringLiteral("cannot create a pseudo-terminal: %1").arg(systemError());
        closeFds();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        *errorText = QStringLiteral("cannot name the pseudo-terminal: %1").arg(systemError());
        closeFds();
        return false;
    }
    m_slaveName = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slave < 0) {
        *errorText = QStringLiteral("cannot open %1: %2").arg(m_slaveName, systemError());
        closeFds();
        return false;
    }
    // Raw mode stops the terminal layer from echoing answers back to the master as if a client had
    // sent them, and from translating carriage returns.
    termios settings{};
    if (::tcgetattr(m_slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(m_slave, TCSANOW, &settings);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (!replaceSymlink(errorText)) {
        closeFds();
        return false;
    }
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyLink::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // An idle terminal is nearly always writable, so this notifier would fire continuously if it
    // were enabled with nothing pending.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyLink::flushPending);
    return true;
}

QString PtyLink::description() const
{
    return QStringLiteral("pty %1 (-> %2)").arg(m_linkPath, m_slaveName);
}

bool PtyLink::replaceSymlink(QString *errorText)
{
    const QByteArray path = QFile::encodeName(m_linkPath);
    const QFileInfo existing(m_linkPath);
    // Tested before exists(), which follows the link and reports false for one whose terminal is
    // already gone.
    if (existing.isSymLink()) {
        ::unlink(path.constData());
    } else if (existing.exists()) {
        *errorText = QStringLiteral("%1 exists and is not a symbolic link").arg(m_linkPath);
        return false;
    }
    if (::symlink(QFile::encodeName(m_slaveName).constData(), path.constData()) != 0) {
        *errorText = QStringLiteral("cannot create the link %1: %2").arg(m_linkPath, systemError());
        return false;
    }
    return true;
}

void PtyLink::removeSymlink()
{
    // Only our own link goes: another process may have taken the path over meanwhile.
    const QFileInfo existing(m_linkPath);
    if (existing.isSymLink() && existing.symLinkTarget() == m_slaveName)
        ::unlink(QFile::encodeName(m_linkPath).constData());
}

void PtyLink::closeFds()
{
    // The notifiers go before the descriptors they watch are closed. The null pointers also tell a
    // retry timer that is still running that there is nothing to enable.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = -1;
    m_master = -1;
    m_pending.clear();
}

void PtyLink::readMaster()
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count > 0) {
            emit received(QByteArray(buffer, static_cast<qsizetype>(count)));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EIO && m_readNotifier) {
            // No client has the slave open: wait a little instead of spinning on the error.
            m_readNotifier->setEnabled(false);
            QTimer::singleShot(NoClientRetryMs, this, [this] {
                if (m_readNotifier)
                    m_readNotifier->setEnabled(true);
            });
        }
        return;
    }
}

void PtyLink::send(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    // With 1048000 bytes pending, another 1000 would exceed the limit of 1048576, so the backlog
    // is dropped and only the new 1000 are queued.
    if (m_pending.size() + bytes.size() > MaxPending)
        m_pending.clear(); // nobody reads: keep only the newest answers
    m_pending.append(bytes);
    flushPending();
}

void PtyLink::flushPending()
{
    while (!m_pending.isEmpty() && m_master >= 0) {
        const ssize_t written = ::write(m_master, m_pending.constData(), m_pending.size());
        if (written > 0) {
            // A write may take only part of the buffer; the rest stays in front, so the byte order
            // is kept.
            m_pending.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

void PtyLink::closeLink()
{
    // Closing the master discards what the client has not read yet, so the answers still on
    // their way are given a moment to be read first.
    // The terminal layer moves written bytes to the client side a moment later, so the first
    // look at what is unread comes after a pause.
    QTimer::singleShot(DrainPollMs, this, [this] { closeWhenDrained(DrainLimitMs / DrainPollMs); });
}

// Starts with 1000 / 20 = 50 polls left, so a client that never reads delays the closing by about
// one second.
void PtyLink::closeWhenDrained(int pollsLeft)
{
    int unread = 0;
    // The slave descriptor held here can report how many bytes wait for the client; a failed query
    // counts as none.
    if (m_slave >= 0 && ::ioctl(m_slave, FIONREAD, &unread) != 0)
        unread = 0;
    if ((unread > 0 || !m_pending.isEmpty()) && pollsLeft > 0) {
        QTimer::singleShot(DrainPollMs, this,
                           [this, pollsLeft] { closeWhenDrained(pollsLeft - 1); });
        return;
    }
    // The link goes first, so that no client can follow it to a terminal that is being closed.
    removeSymlink();
    closeFds();
    emit restarted();
    QTimer::singleShot(ReopenDelayMs, this, [this] {
        QString errorText;
        if (!open(&errorText))
            qWarning("qelvo-devsim: %s", qPrintable(errorText));
    });
}

} // namespace Devsim
