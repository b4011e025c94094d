// The far side of a pseudo-terminal for the click benches: the program opens its device side,
// and a thread of the bench reads the far side as the simulator does.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

inline int64_t steadyNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// A pseudo-terminal whose device side the program opens, and whose far side a thread of its own
// reads as the simulator does: it notes when each whole frame has arrived and answers it, so the
// writer's wait ends as it would with a device.
class WireEnd
{
public:
    WireEnd()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        termios raw{};
        ::tcgetattr(m_master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_master, TCSANOW, &raw);
        m_devicePath = QString::fromLocal8Bit(::ptsname(m_master));
        m_reader = std::thread([this] { read(); });
    }
    ~WireEnd()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_master >= 0)
            ::close(m_master);
    }

    QString devicePath() const { return m_devicePath; }
    // The frames expected from now on are this long.
    void expect(int frameLength) { m_frameLength = frameLength; }
    int framesArrived() const { return m_frames.load(); }
    int64_t lastArrivalNs() const { return m_arrivalNs.load(); }
    // Waits (spinning, so the wake-up costs nothing) until frame number count has arrived.
    bool waitForFrames(int count) const
    {
        const int64_t deadline = steadyNs() + 2'000'000'000;
        while (m_frames.load() < count) {
            if (steadyNs() > deadline)
                return false;
        }
        return true;
    }

private:
    void read()
    {
        QByteArray pending;
        char buffer[4096];
        while (!m_stop) {
            pollfd descriptor{m_master, POLLIN, 0};
            if (::poll(&descriptor, 1, 20) <= 0)
                continue;
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                continue;
            pending.append(buffer, count);
            while (m_frameLength > 0 && pending.size() >= m_frameLength) {
                m_arrivalNs = steadyNs();
                const QByteArray frame = pending.left(m_frameLength);
                pending.remove(0, m_frameLength);
                ++m_frames;
                // Any frame ends the wait of a request that expects nothing in particular.
                [[maybe_unused]] const ssize_t written =
                    ::write(m_master, frame.constData(), size_t(frame.size()));
            }
        }
    }

    int m_master = -1;
    QString m_devicePath;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_frameLength{0};
    std::atomic<int> m_frames{0};
    std::atomic<int64_t> m_arrivalNs{0};
};
