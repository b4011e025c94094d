// Error answers of the device, as the verbs report them.
#include "ctl/device_refusal.h"

#include "ctl/ctl_device.h"

RefusalWatch::RefusalWatch(CtlDevice &device, Describe describe)
{
    m_connection =
        QObject::connect(&device, &CtlDevice::frameDispatched, &device,
                         [this, describe = std::move(describe)](const QByteArray &frame) {
                             // Tests the text, so a refusal described as empty leaves the watch
                             // open for the next one.
                             if (!m_text.isEmpty())
                                 return;
                             if (const std::optional<DeviceRefusal> refusal = deviceRefusal(frame))
                                 m_text = describe(*refusal);
                         });
}

RefusalWatch::~RefusalWatch()
{
    // The lambda holds this while its context is the device, so the connection must be cut before
    // m_text goes.
    QObject::disconnect(m_connection);
}
