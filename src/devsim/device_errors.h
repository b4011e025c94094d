// The error answer the simulated matrix refuses requests with: 0xFF {port, failed code, error}.
#pragma once

#include "link/control_frame.h"

#include <QByteArray>
#include <cstdint>

namespace Devsim {

namespace DeviceError {

inline constexpr uint8_t BadPort = 1;
inline constexpr uint8_t BadValue = 2;
inline constexpr uint8_t BadLength = 3;
// The EDID transfer tells a failed read from a failed write by these two codes.
inline constexpr uint8_t EdidReadFailed = 1;
inline constexpr uint8_t EdidWriteFailed = 0;

inline QByteArray answer(uint8_t port, uint8_t code, uint8_t error)
{
    const char payload[3] = {static_cast<char>(port), static_cast<char>(code),
                             static_cast<char>(error)};
    return ControlFrame::make(ControlFrame::ErrorAnswerCode, QByteArrayView(payload, 3));
}

} // namespace DeviceError

} // namespace Devsim
