// The device's refusal of a request: an error answer that names the port, the code of the request
// it did not take and why.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

struct DeviceRefusal
{
    uint8_t port = 0;  // 0-based, as the request named it
    uint8_t code = 0;  // the refused request's command code
    uint8_t error = 0; // the device's error code

    // "the device refused request 0x21 (error code 3)"
    QString text() const;
};

// The refusal an error answer carries; nothing for any other frame.
std::optional<DeviceRefusal> deviceRefusal(QByteArrayView frame);
