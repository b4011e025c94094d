// Keeps the routing model's port names and the settings file in step: stored names at the
// first build after start-up, every name back into its key before a save, a prompt save after
// the user renames a port so that a crash does not lose the new name, and the names of each
// matrix size kept in a file of their own when the device turns out to have another size.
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

    // Builds the model for the settings' matrix size. The first call takes config.ini's names
    // when it was read, else the names kept for that size; the first call after
    // changeMatrixSize() takes the names kept for the new size; every other call default labels.
    void buildModel(int outputs, int inputs);
    // Before the port list is rebuilt for a new size: the current names go to the file of the
    // old size, the settings take the new size, and their port keys the names kept for it (the
    // default labels when none are). The next buildModel() applies them.
    void changeMatrixSize(int outputs, int inputs);
    // changeMatrixSize() and buildModel() for the new size.
    void rebuildForMatrixSize(int outputs, int inputs);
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
    bool m_namesPending = false; // the keys hold names for the next build
};
