// One request frame as the simulated matrix reads it: code, payload and the conventions shared
// by most requests ({port, flags} first, bit 7 = read, bit 6 = input side).
#pragma once

#include "devsim/device_errors.h"
#include "link/control_frame.h"
#include "link/matrix_commands.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <initializer_list>

namespace Devsim {

using AnswerFrames = QList<QByteArray>;

using MatrixCommands::AllPorts;
using MatrixCommands::InputFlag;
using MatrixCommands::ItemFlag;
using MatrixCommands::ReadFlag;

struct DeviceRequest
{
    uint8_t code = 0;
    QByteArrayView payload;

    static DeviceRequest fromFrame(QByteArrayView frame)
    {
        return {ControlFrame::command(frame), ControlFrame::payload(frame)};
    }

    int size() const { return static_cast<int>(payload.size()); }
    // Bytes beyond the payload read as 0, so short requests need no separate bounds checks.
    uint8_t at(int i) const { return i < size() ? static_cast<uint8_t>(payload.at(i)) : 0; }
    uint8_t port() const { return at(0); }
    uint8_t flags() const { return at(1); }
    bool isRead() const { return (flags() & ReadFlag) != 0; }
    bool inputSide() const { return (flags() & InputFlag) != 0; }

    QByteArray echo() const { return ControlFrame::make(code, payload); }
    QByteArray reply(QByteArrayView answerPayload) const
    {
        return ControlFrame::make(code, answerPayload);
    }
    QByteArray reply(std::initializer_list<uint8_t> bytes) const
    {
        QByteArray answerPayload;
        for (uint8_t b : bytes)
            answerPayload.append(static_cast<char>(b));
        return ControlFrame::make(code, answerPayload);
    }
    QByteArray error(uint8_t errorCode) const
    {
        return DeviceError::answer(port(), code, errorCode);
    }
};

} // namespace Devsim
