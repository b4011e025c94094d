// The device's refusal of a request: an error answer that names the port, the code of the request
// it did not take and why. Every verb that waits for answers ends on the first one it cares about.
#pragma once

#include <QByteArrayView>
#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class CtlDevice;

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

// Keeps the first refusal the device sends while the watch lives, in the verb's words.
class RefusalWatch
{
public:
    // The verb's message for a refusal; empty for a refusal that is not the verb's concern.
    using Describe = std::function<QString(const DeviceRefusal &)>;

    RefusalWatch(CtlDevice &device, Describe describe);
    ~RefusalWatch();
    RefusalWatch(const RefusalWatch &) = delete;
    RefusalWatch &operator=(const RefusalWatch &) = delete;

    // Empty until a refusal came.
    const QString &text() const { return m_text; }
    bool refused() const { return !m_text.isEmpty(); }

private:
    QString m_text;
    QMetaObject::Connection m_connection;
};
