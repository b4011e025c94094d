// The timing of a real serial line for a simulated device that sits on a pseudo-terminal or a
// socket, where bytes would otherwise arrive at once: each direction carries one byte after the
// other at the line's rate, so answers reach the tool no sooner than on the device's own wire.
#pragma once

#include <QtGlobal>

namespace Devsim {

class SerialLinePace
{
public:
    // 8N1: a start bit, eight data bits and a stop bit for every byte.
    static constexpr int BitsPerByte = 10;

    // A rate of 0 leaves the line without delay.
    explicit SerialLinePace(int baud = 0) : m_baud(baud) {}

    bool isOn() const { return m_baud > 0; }
    int baud() const { return m_baud; }
    // How long the line takes for this many bytes, in microseconds.
    qint64 durationUs(qsizetype bytes) const;

    // A request whose bytes were handed to the line at nowUs: when its last byte has reached the
    // device. Requests queue behind each other on the line to the device.
    qint64 requestArrival(qint64 nowUs, qsizetype bytes);
    // An answer the device has ready at readyUs: when its last byte has reached the tool. Answers
    // queue behind each other on the line to the tool, which is independent of the other way.
    qint64 answerArrival(qint64 readyUs, qsizetype bytes);
    // A fresh line: nothing is on its way in either direction.
    void reset();

private:
    int m_baud;
    qint64 m_toDeviceFreeUs = 0;
    qint64 m_toToolFreeUs = 0;
};

} // namespace Devsim
