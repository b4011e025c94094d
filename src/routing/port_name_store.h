// Keeps the routing model's port names and the settings file in step: stored names at the
// first build after start-up, every name back into its key before a save, and a prompt save
// after the user renames a port so that a crash does not lose the new name.
#pragma once

#include <QObject>
#include <QTimer>

class RoutingModel;
class Settings;

class PortNameStore : public QObject
{
    Q_OBJECT
public:
    // Renames within this time are written together.
    static constexpr int SaveDelayMs = 300;

    PortNameStore(RoutingModel &model, Settings &settings, QObject *parent = nullptr);
    ~PortNameStore() override;

    // Builds the model for the settings' matrix size: with the stored names on the first call
    // after a successful load, with default labels on every later call.
    void buildModel(int outputs, int inputs);
    // Copies every port's current name into its settings key.
    void collectNames();
    // Writes a pending rename now.
    void flush();
    bool savePending() const { return m_saveTimer.isActive(); }

private:
    void nameChanged(int index);

    RoutingModel &m_model;
    Settings &m_settings;
    QTimer m_saveTimer;
    bool m_firstBuildDone = false;
};
