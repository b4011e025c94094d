// Request frame and command line cutting for the simulated devices.
#include "devsim/request_parser.h"

#include "link/control_frame.h"

namespace Devsim {

namespace {

bool startsItem(char byte)
{
    return static_cast<uint8_t>(byte) == ControlFrame::HeaderByte || byte == 'G' || byte == 'S';
}

// Position of the next byte from `from` on that can start a frame or a line, or -1.
qsizetype nextStart(const QByteArray &buffer, qsizetype from)
{
    for (qsizetype i = from; i < buffer.size(); ++i) {
        if (startsItem(buffer.at(i)))
            return i;
    }
    return -1;
}

} // namespace

QList<RequestParser::Item> RequestParser::feed(QByteArrayView bytes)
{
    QList<Item> items;
    if (m_buffer.size() + bytes.size() > MaxBuffered)
        m_buffer.clear();
    else
        m_buffer.append(bytes);

    const auto dropTo = [this](qsizetype position) {
        if (position < 0)
            m_buffer.clear();
        else
            m_buffer.remove(0, position);
    };

    while (!m_buffer.isEmpty()) {
        const char first = m_buffer.at(0);
        if (static_cast<uint8_t>(first) == ControlFrame::HeaderByte) {
            if (m_buffer.size() < 2)
                break;
            if (static_cast<uint8_t>(m_buffer.at(1)) != ControlFrame::HeaderByte) {
                dropTo(nextStart(m_buffer, 1));
                continue;
            }
            if (m_buffer.size() < 4)
                break;
            const int length = static_cast<uint8_t>(m_buffer.at(3)) + ControlFrame::Overhead;
            if (m_buffer.size() < length)
                break;
            const QByteArray frame = m_buffer.left(length);
            const auto *raw = reinterpret_cast<const uint8_t *>(frame.constData());
            const bool trailerOk = raw[length - 2] == ControlFrame::TrailerByte &&
                                   raw[length - 1] == ControlFrame::TrailerByte;
            if (!trailerOk) {
                // The length byte itself may be damaged: look for the next start instead of
                // swallowing the bytes it claims.
                dropTo(nextStart(m_buffer, 1));
                continue;
            }
            items.append({ControlFrame::isValid(frame) ? Kind::Frame : Kind::BadFrame, frame});
            m_buffer.remove(0, length);
            continue;
        }
        if (first == 'G' || first == 'S') {
            const qsizetype cr = m_buffer.indexOf('\r');
            const qsizetype header = m_buffer.indexOf("\x7B\x7B");
            if (header >= 0 && (cr < 0 || header < cr)) {
                // A frame interrupts an unfinished line: the line is lost.
                dropTo(header);
                continue;
            }
            if (cr < 0) {
                if (m_buffer.size() > MaxLineLength)
                    dropTo(nextStart(m_buffer, 1));
                else
                    break;
                continue;
            }
            const QByteArray line = m_buffer.left(cr);
            m_buffer.remove(0, cr + 1);
            if (line.startsWith("GET ") || line.startsWith("SET "))
                items.append({Kind::Line, line});
            continue;
        }
        dropTo(nextStart(m_buffer, 1));
    }
    return items;
}

} // namespace Devsim
