// Keeps the routing model's port names and the settings file in step.
#include "routing/port_name_store.h"

#include "base/settings.h"
#include "routing/routing_model.h"

// Moves port names between the routing model and the settings. buildModel brings stored names in,
// a rename starts a timer that ends in flush, and a hook run before the settings are saved copies
// the names out, so saves started elsewhere carry them as well.
PortNameStore::PortNameStore(RoutingModel &model, Settings &settings, QObject *parent)
    : QObject(parent), m_model(model), m_settings(settings)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(SaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &PortNameStore::flush);
    connect(&m_model, &RoutingModel::nameChanged, this, &PortNameStore::nameChanged);
    m_settings.setBeforeSave([this](Settings &) { collectNames(); });
}

PortNameStore::~PortNameStore()
{
    // The hook captures this, so it must not stay in the settings after the store is gone.
    m_settings.setBeforeSave({});
}

void PortNameStore::buildModel(int outputs, int inputs)
{
    m_model.build(outputs, inputs);
    const bool useStored = !m_firstBuildDone && m_settings.loaded;
    m_firstBuildDone = true;
    if (!useStored)
        return;
    QStringList outputNames;
    QStringList inputNames;
    for (const TextBuffer &buffer : m_settings.outputNames)
        outputNames.append(bufferText(buffer));
    for (const TextBuffer &buffer : m_settings.inputNames)
        inputNames.append(bufferText(buffer));
    // Emits no nameChanged, so loading names does not start the save timer.
    m_model.applyNames(outputNames, inputNames);
}

void PortNameStore::collectNames()
{
    for (int i = 0; i < m_model.portCount(); ++i) {
        const PortRecord &port = m_model.port(i);
        auto &keys = port.isInput ? m_settings.inputNames : m_settings.outputNames;
        if (port.number < int(keys.size()))
            setBufferText(keys[size_t(port.number)], port.name);
    }
}

void PortNameStore::nameChanged(int)
{
    // Restarts a running timer: renames at 0 and 200 ms are saved together at 500 ms.
    m_saveTimer.start();
}

void PortNameStore::flush()
{
    m_saveTimer.stop();
    m_settings.save(); // the before-save hook copies the names
}
