// Keeps the routing model's port names and the settings file in step.
#include "routing/port_name_store.h"

#include "base/settings.h"
#include "routing/port_names_per_size.h"
#include "routing/routing_model.h"

#include <QFileInfo>
#include <utility>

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
    if (!m_firstBuildDone) {
        m_firstBuildDone = true;
        // config.ini's names win for its size; without them, the names kept for this size. A
        // copy that failed to load leaves only default labels in the keys then.
        const bool keysFit = int(m_settings.outputNames.size()) == outputs &&
                             int(m_settings.inputNames.size()) == inputs;
        if (m_settings.loaded) {
            m_namesPending = true;
        } else if (keysFit &&
                   QFileInfo::exists(PortNamesPerSize::filePath(m_settings, outputs, inputs))) {
            m_settings.rebuildPortNameKeys();
            m_namesPending = PortNamesPerSize::load(m_settings);
        }
    }
    if (!std::exchange(m_namesPending, false))
        return;
    QStringList outputNames;
    QStringList inputNames;
    for (const TextBuffer &buffer : m_settings.outputNames)
        outputNames.append(bufferText(buffer));
    for (const TextBuffer &buffer : m_settings.inputNames)
        inputNames.append(bufferText(buffer));
    m_model.applyNames(outputNames, inputNames);
}

void PortNameStore::changeMatrixSize(int outputs, int inputs)
{
    // The keys still have the old size: they take the current names and go to that size's file.
    collectNames();
    PortNamesPerSize::save(m_settings);
    m_settings.g_iMatrix_M = outputs;
    m_settings.g_iMatrix_N = inputs;
    m_settings.rebuildPortNameKeys();
    PortNamesPerSize::load(m_settings);
    m_namesPending = true;
}

void PortNameStore::rebuildForMatrixSize(int outputs, int inputs)
{
    changeMatrixSize(outputs, inputs);
    buildModel(outputs, inputs);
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
