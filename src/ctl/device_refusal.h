// Every verb that waits for answers ends on the first refusal of the device it cares about.
#pragma once

#include "device/device_refusal.h"

#include <QByteArrayView>
#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class CtlDevice;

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
