// Cuts the byte stream a simulated device receives into request frames and extender command
// lines. The device side needs its own cutter: it receives requests, and it must resynchronise on
// any kind of damage without the tool's rules for answers.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace Devsim {

class RequestParser
{
public:
    enum class Kind { Frame, Line, BadFrame };
    struct Item
    {
        Kind kind;
        QByteArray bytes; // whole frame, or the line without its carriage return
    };

    static constexpr int MaxBuffered = 65536;
    static constexpr int MaxLineLength = 1024;

    // Appends the bytes and returns every whole item now complete, in order.
    QList<Item> feed(QByteArrayView bytes);
    void reset() { m_buffer.clear(); }
    int buffered() const { return static_cast<int>(m_buffer.size()); }

private:
    QByteArray m_buffer;
};

} // namespace Devsim
