/*
 * Recognises the device's error answer and words it for messages; text() writes the code as two
 * hex digits, so 5 becomes 0x05.
 */
#include "device/device_refusal.h"

#include "link/control_frame.h"

QString DeviceRefusal::text() const
{
    return QStringLiteral("the device refused request 0x%1 (error code %2)")
        .arg(code, 2, 16, QLatin1Char('0'))
        .arg(error);
}

std::optional<DeviceRefusal> deviceRefusal(QByteArrayView frame)
{
    if (!ControlFrame::isValid(frame) ||
        ControlFrame::command(frame) != ControlFrame::ErrorAnswerCode)
        return std::nullopt;
    const QByteArrayView payload = ControlFrame::payload(frame);
    // The three bytes are read by index below, so a payload of another length is no refusal.
    if (payload.size() != 3)
        return std::nullopt;
    return DeviceRefusal{uint8_t(payload[0]), uint8_t(payload[1]), uint8_t(payload[2])};
}
